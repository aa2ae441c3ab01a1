/*
 * Draws the soak's typed lines and cycle plans from five generators, one per stream, each seeded
 * with the one seed XORed by its own constant. The streams therefore differ from each other yet
 * repeat whenever the seed repeats. Each method draws only from its own generator, so how many
 * lines one page uses never shifts another's.
 */
#include "SoakTraffic.h"

namespace soak {

namespace {

// Both bounds are inclusive: Uniform(g, 0, 99) gives one of 100 values.
int Uniform(std::mt19937& g, int low, int high) { return std::uniform_int_distribution<int>(low, high)(g); }
double UniformReal(std::mt19937& g, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(g);
}
bool Chance(std::mt19937& g, double p) { return std::bernoulli_distribution(p)(g); }

// Zero-padded to two digits: 10 gives "0a", or "0A" when upper.
QString Hex2(int value, bool upper) {
    const QString text = QStringLiteral("%1").arg(value, 2, 16, QChar(u'0'));
    return upper ? text.toUpper() : text;
}

}  // namespace

Traffic::Traffic(std::uint32_t seed)
    : usart_(seed),
      spi_(seed ^ 0x5A5A5A5Au),
      i2c_(seed ^ 0xC3C3C3C3u),
      plan_(seed ^ 0x0F0F0F0Fu),
      pause_(seed ^ 0x96969696u) {}

QString Traffic::UsartLine() {
    // 0-79 gives hex bytes (80 %), 80-94 a text (15 %), 95-99 one character.
    const int kind = Uniform(usart_, 0, 99);
    if (kind < 80) {
        // 8-40 bytes: "0A 1F ..", lower case, runs of pairs ("0A1F2B"), one-digit groups.
        const int count = Uniform(usart_, 8, 40);
        // 0: upper case, spaced; 1: lower case; 2: upper-case pairs run together with a space
        // after every fourth byte; 3: values under 16 as one digit, three spaces before every
        // fifth byte.
        const int spelling = Uniform(usart_, 0, 3);
        QString line;
        for (int i = 0; i < count; ++i) {
            const int value = Uniform(usart_, 0, 255);
            if (spelling == 2) {
                line += Hex2(value, true);
                if (i % 4 == 3 && i + 1 < count) line += u' ';
                continue;
            }
            if (i > 0) line += spelling == 3 && i % 5 == 0 ? QStringLiteral("   ") : QStringLiteral(" ");
            if (spelling == 3 && value < 16) line += QString::number(value, 16);
            else line += Hex2(value, spelling != 1);
        }
        return line;
    }
    if (kind < 95) {
        QString text = QStringLiteral("S ");
        const int count = Uniform(usart_, 8, 30);
        for (int i = 0; i < count; ++i) {
            // Printable ASCII, or a Cyrillic letter (one byte of the code page).
            text += Chance(usart_, 0.2) ? QChar(static_cast<char16_t>(Uniform(usart_, 0x0410, 0x044F)))
                                        : QChar(static_cast<char16_t>(Uniform(usart_, 0x20, 0x7E)));
        }
        return text;
    }
    // From 0x21, so the single character is never a blank.
    return QString(QChar(static_cast<char16_t>(Uniform(usart_, 0x21, 0x7E))));
}

// The board holds one read value at a time and the poller fetches it after
// the line, so a line reads at most once, at its end.
QString Traffic::SpiLine() {
    QString line = QStringLiteral("A%1h").arg(Hex2(Uniform(spi_, 0, 255), true));
    const int writes = Uniform(spi_, 0, 3);
    for (int i = 0; i < writes; ++i) line += QStringLiteral(" D%1h").arg(Hex2(Uniform(spi_, 0, 255), true));
    // A line with no writes always reads, so no line is an address alone.
    if (writes == 0 || Chance(spi_, 0.5)) line += QStringLiteral(" R");
    return line;
}

QString Traffic::SpiReadLine() { return QStringLiteral("A%1h R").arg(Hex2(Uniform(spi_, 0, 255), true)); }

QString Traffic::I2cLine() {
    const int kind = Uniform(i2c_, 0, 9);
    if (kind < 5) {
        QString line = QStringLiteral("A50 M%1 D").arg(Hex2(Uniform(i2c_, 0, 255), true));
        const int count = Uniform(i2c_, 1, 4);
        for (int i = 0; i < count; ++i)
            line += (i ? QStringLiteral(" ") : QString()) + Hex2(Uniform(i2c_, 0, 255), true);
        return line;
    }
    return I2cReadLine();
}

QString Traffic::I2cReadLine() {
    // One read in five is this fixed line; the rest read 1-4 bytes from a random memory address.
    if (Chance(i2c_, 0.2)) return QStringLiteral("AD0 M00 AD1 R3");
    return QStringLiteral("A50 M%1 A51 R%2").arg(Hex2(Uniform(i2c_, 0, 255), true)).arg(Uniform(i2c_, 1, 4));
}

CyclePlan Traffic::NextCycle() {
    CyclePlan plan;
    plan.usartSeconds = UniformReal(plan_, 40, 50);
    plan.spiSeconds = UniformReal(plan_, 5, 8);
    plan.i2cSeconds = UniformReal(plan_, 5, 8);
    // Half the cycles press HEX/ASCII 5-35 s into the USART stretch; the others get -1.
    plan.toggleViewAt = Chance(plan_, 0.5) ? UniformReal(plan_, 5, 35) : -1;
    plan.spiAutoSend = Chance(plan_, 0.5);
    plan.i2cAutoSend = Chance(plan_, 0.5);
    plan.spiInterval = Uniform(plan_, 100, 200);
    plan.i2cInterval = Uniform(plan_, 100, 200);
    plan.saveSpi = Chance(plan_, 0.5);
    plan.saveI2c = Chance(plan_, 0.5);
    plan.clearSpi = Chance(plan_, 0.25);
    plan.clearI2c = Chance(plan_, 0.25);
    return plan;
}

int Traffic::NextPauseMs() { return Uniform(pause_, 100, 200); }

}  // namespace soak
