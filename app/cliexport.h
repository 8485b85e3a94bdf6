#pragma once
// The reports of the Linux command line in the formats other than the
// board's text: text in UTF-8, CSV, JSON and HTML.
#include <string>

#include "app/cli.h"

// Writes report kind 'u', 'p' or 'q' (buffers loaded by batchfind) in the
// request's format to path ("-": standard output); a file that cannot be
// opened is recorded as the batch failure, a write that fails ends through
// the fatal path as for the text report.
void cliexport(char kind, const CliRequest& rq, const std::string& path);
