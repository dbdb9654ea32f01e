#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian machine:
# the i686 mingw-w64 cross compiler (win32-threads), 32-bit Wine, CMake, doctest,
# nlohmann/json (header-only, built into the tool), shellcheck for the scripts,
# jq, with which a test reads the tool's JSON as scripts do, ansible-core,
# which runs the fleet playbook's test over simulated devices,
# and the English (United States) UTF-8 locale that the tests run Wine in.
set -euo pipefail

need=()
command -v i686-w64-mingw32-g++-win32 >/dev/null 2>&1 || need+=(g++-mingw-w64-i686-win32 binutils-mingw-w64-i686)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v wine >/dev/null 2>&1 || need+=(wine)
dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine32:i386)
[ -f /usr/include/doctest/doctest.h ] || need+=(doctest-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
command -v make >/dev/null 2>&1 || need+=(make)
command -v shellcheck >/dev/null 2>&1 || need+=(shellcheck)
command -v jq >/dev/null 2>&1 || need+=(jq)
command -v ansible-playbook >/dev/null 2>&1 || need+=(ansible-core)
has_test_locale() { locale -a 2>/dev/null | grep -qix 'en_US\.utf-\?8'; }
has_test_locale || need+=(locales)

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${need[*]}" >&2
  echo "Run as root (or with sudo):" >&2
  echo "  dpkg --add-architecture i386 && apt-get update && apt-get install -y ${need[*]}" >&2
  has_test_locale || echo "then enable en_US.UTF-8 in /etc/locale.gen and run locale-gen." >&2
  exit 1
fi

echo "Installing: ${need[*]}"
dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
if ! has_test_locale; then
  sed -i 's/^# *\(en_US.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^en_US.UTF-8 UTF-8' /etc/locale.gen || echo 'en_US.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen >/dev/null
fi
