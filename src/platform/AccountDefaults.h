// What every real account's hive holds, though this one was never given it:
// the Internet Settings, whose proxy here is the desktop's, the one the
// http_proxy (or HTTP_PROXY) environment variable names. The registry reads
// these wherever its file lacks the value; a value written into the file wins.
#pragma once

#include <string>

#include "platform/Hive.h"

namespace platform {

// Adds each default value that hive lacks.
void AddAccountDefaults(Hive& hive);

// The desktop's HTTP proxy as host:port (the form "ProxyServer" keeps), or ""
// when none is named. "http://user:password@host:port/" gives host:port; a
// proxy without a port gets curl's default one, so that this and the
// environment's own proxy setting reach the same place.
std::string DesktopProxyServer();

} // namespace platform
