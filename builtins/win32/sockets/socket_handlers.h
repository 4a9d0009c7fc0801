// The UDP and echo-request handlers, installed with the TCP ones by the sockets group.
#pragma once

#include "builtins/api.h"

namespace wisp {

int32_t udp_open(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t udp_bind(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t udp_send(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t udp_receive(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t udp_close(ScriptRunner& runner, std::span<Variant> args, Variant& result);
int32_t network_ping(ScriptRunner& runner, std::span<Variant> args, Variant& result);

}  // namespace wisp
