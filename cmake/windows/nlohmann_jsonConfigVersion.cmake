# The host's nlohmann_json, whichever version it is: Debian's 3.
set(PACKAGE_VERSION 3)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
