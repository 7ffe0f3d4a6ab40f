#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Brimtile need.
# Idempotent: a machine that already has everything does no network work.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config git
  qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-tools-dev libqt6svg6
  qml6-module-qtquick qml6-module-qtqml qml6-module-qtqml-workerscript
  qml6-module-qtquick-window qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qttest qml6-module-qtquick-dialogs
  qml6-module-qtquick-shapes
  fonts-dejavu-core fonts-noto-color-emoji
  nlohmann-json3-dev libqrencode-dev libavahi-compat-libdnssd-dev
  libxtst-dev libx11-dev libxcb1-dev libpulse-dev libicu-dev libglib2.0-bin
  libgtest-dev libgmock-dev
  jq curl dbus dbus-daemon dbus-x11 avahi-daemon avahi-utils iproute2 util-linux
  xvfb xauth x11-utils xdotool zbar-tools libgl1-mesa-dri
  at-spi2-core python3-pyatspi desktop-file-utils systemd
  qt6-wayland libwayland-dev mutter xwayland xdg-desktop-portal xdg-desktop-portal-gnome
  sway wl-clipboard gnome-shell gnome-shell-extension-appindicator
  python3-gi python3-dbus gir1.2-atspi-2.0 gir1.2-gtk-3.0
  dpkg-dev lintian
  clang libclang-rt-14-dev
  chromium
  python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii' || missing+=("$p")
done
# Node.js and npm drive the deck's browser tests; Debian's npm is only needed
# where no npm is installed yet.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
# The package test asks apt what installing the package would bring, which
# takes apt's package lists; an image may come without them.
eval "$(apt-config shell APT_LISTS Dir::State::Lists/d)"
have_lists=0
compgen -G "${APT_LISTS%/}/*_Packages*" >/dev/null && have_lists=1
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
((${#missing[@]})) && echo "Installing: ${missing[*]}"
if ((${#missing[@]})) || ((!have_lists)); then
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
fi
if ((${#missing[@]})); then
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
