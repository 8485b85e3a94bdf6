#pragma once
// The demo data set: polls and questionnaires of a small bulletin board, with
// users, their answers and completions, and tallies counted from the answers.
#include "tools/pqdata/pqdata.h"

namespace mkdemo {

// The whole demo data set; the same every time.
pqdata::DataSet demodata();

}  // namespace mkdemo
