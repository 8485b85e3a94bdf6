#pragma once
// The reports of the Linux command line in the formats other than the
// board's text: text in UTF-8, CSV, JSON and HTML.
#include <cstdio>
#include <string>

#include "app/cli.h"

// Writes report kind 'u', 'p' or 'q' (buffers loaded by batchfind) in the
// request's format to fp (opened binary; shown is its name in messages),
// which becomes the report stream; a write that fails ends through the fatal
// path as for the text report.
void cliexport(char kind, const CliRequest& rq, FILE* fp, const std::string& shown);
