// The command table and JSON type as lintora-check sees them.
#pragma once

#include "app/all_commands.h"
#include "core/command_table.h"
#include "core/json.h"
