#pragma once
// The outside programs some tests check their output with (zbarimg, segno,
// openpyxl, pdftotext; tools/deps.sh installs them). On a developer's machine
// without one the test is skipped; in CI (the CI environment variable set) a
// missing checker is a failure, so a broken install never silently switches
// off the strongest checks.

#include <gtest/gtest.h>

#include <QtGlobal>

#define KELVORA_REQUIRE_CHECKER(available, what)                                              \
    do {                                                                                       \
        if (!(available)) {                                                                    \
            if (!qEnvironmentVariableIsEmpty("CI")) FAIL() << (what) << " is missing in CI";   \
            GTEST_SKIP() << (what) << " is not installed";                                      \
        }                                                                                      \
    } while (0)
