#!/usr/bin/env bash
# Installs only what is missing: Debian packages with apt-get, then the page
# libraries from the committed npm lockfile.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libbrotli-dev libcurl4-openssl-dev
  libpcre2-dev libpsl-dev libxml2-dev nlohmann-json3-dev libgtest-dev libpng-dev zlib1g-dev libdeflate-dev nettle-dev libicu-dev
  nodejs npm python3
  xdg-utils xvfb xauth xdotool x11-utils webkit2gtk-driver icnsutils openssl
  dbus-daemon desktop-file-utils libglib2.0-bin clang-format clang-tidy weston openbox wmctrl hunspell-en-us
  gstreamer1.0-plugins-bad bubblewrap xdg-dbus-proxy
  appstream dpkg-dev file flake8
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(chromium imagemagick)
fi
# libFuzzer comes with clang's run-time libraries.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  # Tools that came from elsewhere (node from nodesource, say) count as present.
  if [ "$status" != "install ok installed" ] && ! { [ "$p" = nodejs ] && command -v node >/dev/null; } \
     && ! { [ "$p" = npm ] && command -v npm >/dev/null; } \
     && ! { [ "$p" = python3 ] && [ -x /usr/bin/python3 ]; }; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ -f package-lock.json ]; then
  stamp=node_modules/.package-lock.json
  if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
    npm ci --no-audit --no-fund
  fi
fi
