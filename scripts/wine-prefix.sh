# Sourced by the scripts that run the Windows build under Wine, with build
# set to its folder: the Wine prefix lives there and is made once, headless.
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
# Wine asks for Mono and Gecko when it makes a prefix; neither is needed.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  (unset DISPLAY; wineboot -i)
  wineserver -w
fi
