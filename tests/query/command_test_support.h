// A fixture for the commands of the search, filter, calculator and statistics
// subsystems: a table written from records and shown in window 0 of a fresh
// session on a console that keeps every screen shown at a key wait.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../browse/browse_test_support.h"
#include "../support/screen_checks.h"
#include "browse/session.h"
#include "ui/messages.h"

namespace querytest {

class CommandTest : public browsetest::BrowseFixture {
protected:
    void SetUp() override { console.keeping = true; }

    // Writes the table and shows it as the first window.
    void show(const std::vector<tabletest::FieldSpec>& fields, const std::vector<std::string>& records) {
        const std::string path = dir.file("Q.DBF");
        tabletest::writeBytes(path, tabletest::tableBytes(fields, records));
        openFirst(path);
    }

    // Whether the text stood on the screen at some key wait.
    bool seen(const std::string& text) const {
        for (const std::string& screen : console.screens) {
            if (screen.find(text) != std::string::npos) return true;
        }
        return false;
    }
    bool seenError(ErrorCode code) const { return seen(errorMessageText(code)); }
    // Whether any of the 39 messages was shown.
    bool seenAnyError() const {
        for (int code = 0; code < errorMessageCount; ++code) {
            if (seenError(static_cast<ErrorCode>(code))) return true;
        }
        return false;
    }

    // The current record's number (from 1).
    int current() const { return session.currentRecordIndex() + 1; }
    TableWindow& window() { return session.currentTableWindow(); }
};

}  // namespace querytest
