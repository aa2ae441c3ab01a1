/*
 * Defines the shared exchange record, which starts from its load-time value and can be reset to
 * it.
 */
#include "Exchange.h"

dataexchange_t Exchange = ExchangeAtLoad;

void ResetExchange() { Exchange = ExchangeAtLoad; }
