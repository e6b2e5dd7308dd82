// The command table and JSON type as lintora-check sees them, wherever the libraries keep their headers.
#pragma once

#if __has_include("app/all_commands.h")
#include "app/all_commands.h"
#include "core/command_table.h"
#include "core/json.h"
#else
#include "command_table.h"
#include "json.h"
#endif
