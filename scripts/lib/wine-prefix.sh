# Sourced by the scripts that run Windows programs under Wine. Unless a
# calling script already did so (VELQUOR_WINE_READY), makes a fresh,
# temporary Wine prefix, starts one persistent server for it and removes both
# again when the sourcing script exits.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64

if [[ -z ${VELQUOR_WINE_READY:-} ]]; then
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/velquor-wine.XXXXXX")
  export WINEPREFIX

  velquor_stop_wine() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  }
  trap velquor_stop_wine EXIT

  # Created explicitly: a prefix that the first program creates on the fly
  # shows that program no HID interfaces.
  echo "Creating the Wine prefix in $WINEPREFIX" >&2
  wineboot -i >/dev/null 2>&1
  wineserver -w

  # Without a persistent server every program waits for Wine's background
  # processes to start and stop.
  wineserver -p
  wine cmd /c exit >/dev/null 2>&1
  export VELQUOR_WINE_READY=1
fi
