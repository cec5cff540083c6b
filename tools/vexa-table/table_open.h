// Opening a table the way the dictionary window does, for the subcommands that
// read a dictionary: the table's folder becomes the current folder and the bare
// file name is the table name, so that its companions are found beside it.
#pragma once

#include <string>

#include "dataset/alp_table.h"

// Opens the table at path read-only into table. False when its folder cannot be
// entered; the engine's refusals raise as TALPTable::Open raises them.
bool OpenTableLikeWindow(const std::string& path, TALPTable& table);
