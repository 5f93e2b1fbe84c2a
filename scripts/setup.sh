#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Idempotent and non-interactive; prints nothing when everything is present.
set -euo pipefail

packages=(
  avahi-daemon
  bind9
  bind9-dnsutils
  bind9-utils
  brotli
  bind9-dnsutils
  ccache
  chrony
  clang
  clang-format
  cmake
  curl
  dns-root-data
  dnsmasq-base
  g++
  gir1.2-gssdp-1.6
  gnutls-bin
  ghostscript
  googletest
  ieee-data
  imagemagick
  iproute2
  libbenchmark-dev
  libboost-regex-dev
  libbrotli-dev
  libclang-rt-14-dev
  libgcrypt20-dev
  libgmock-dev
  libgnutls28-dev
  libgtest-dev
  libnghttp2-dev
  libnghttp3-dev
  libpcap-dev
  libwxgtk3.2-dev
  libx11-dev
  lld
  minissdpd
  ninja-build
  ntpsec-ntpdig
  openbox
  nghttp2-client
  nghttp2-proxy
  nghttp2-server
  ngtcp2-client
  ngtcp2-server
  openssl
  pkg-config
  poppler-utils
  python3
  python3-brotli
  python3-cryptography
  python3-dnspython
  python3-gi
  python3-h11
  python3-h2
  python3-hpack
  python3-networkx
  python3-pil
  python3-scapy
  python3-yaml
  shared-mime-info
  socat
  tcpdump
  tshark
  unzip
  x11-utils
  xauth
  xclip
  xdotool
  xvfb
  zlib1g-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
