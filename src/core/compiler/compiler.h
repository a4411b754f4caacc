// The IL compiler's public interface.
#pragma once

#include "compiler/compile_driver.h"
#include "compiler/compile_error.h"
#include "compiler/header_scan.h"
#include "compiler/il_scanner.h"
#include "compiler/literals.h"
#include "compiler/pou_compiler.h"
