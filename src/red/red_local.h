#pragma once
#include <QString>

namespace red_local {

// The address this computer has on its LAN: the local end of a UDP socket connected toward a
// public address (a UDP connect sends nothing); "127.0.0.1" when there is no network at all.
QString ip_de_la_red();

} // namespace red_local
