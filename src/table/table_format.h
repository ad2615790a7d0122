// The versions of the table format and the field types, as two tables of rows:
// one keyed by the version byte, one by the type letter. Opening a table, the
// views, search, filter, statistics, graphs, printing and sorting ask the rows
// how a field's bytes read, instead of knowing the types themselves.
//
// Fields whose bytes are binary (integers, doubles, currency, date-times), or
// whose stored bytes are not their text (varchar, values marked null), are
// shown as text: such a table is read into records of the shown layout, each
// field as wide as its row says, and every layer above sees only text.
#pragma once

#include <cstdint>
#include <string>

struct FieldDescriptor;

// How the field descriptors of a version are laid out.
enum class DescriptorLayout : std::uint8_t {
    dBase3,   // 32-byte descriptors from offset 32, 11-byte names
    dBase7,   // 48-byte descriptors from offset 68, 32-byte names, properties after them
};

struct TableVersion {
    std::uint8_t byte;
    const char* kind;              // as the information screen shows it
    DescriptorLayout layout;
    bool foxPro;                   // field flags, _NullFlags, little-endian binary types
    std::uint16_t backlinkBytes;   // after the terminator (Visual FoxPro's database backlink)
    bool writable;                 // whether the editor writes tables of this version
};

// The row of a version byte; nullptr for a byte this editor does not open.
const TableVersion* findTableVersion(std::uint8_t byte);

// How a sort compares the shown text of a field.
enum class SortOrder : std::uint8_t {
    bytes,  // the text byte by byte, letters without regard to case (as before)
    value,  // as numbers (the shown text read as a decimal number)
};

struct FieldType {
    char letter;
    // The type the commands (filter, statistics, graphs) treat the value as:
    // 'N' for numbers, 'C' for text, 'D', 'L', 'M'; '?' for an unknown letter.
    char treatedAs;
    // The stored bytes are shown as they are (C, N, F, D, L, M ...): the
    // shown value is the stored one, byte for byte.
    bool asStored;
    // The value is a number: totals, graphs and numeric filters take it.
    bool numeric;
    // The record form can edit and write it.
    bool formWritable;
    SortOrder sortOrder;
    // How many characters the shown value takes.
    std::uint16_t (*shownWidth)(const FieldDescriptor& field);
    // Writes the shown value of the stored bytes (field.storedLength of them)
    // into `out`, padded or cut to shownWidth characters.
    void (*show)(const FieldDescriptor& field, const unsigned char* bytes, char* out);
};

// The row of a type letter in a table of `version` (dBASE 7 stores integers
// and doubles in a form of its own; a B field of 8 bytes is a Visual FoxPro
// double, otherwise a memo reference). Never null: a letter this editor does
// not know gets a row that shows the stored bytes.
const FieldType& findFieldType(const TableVersion& version, char letter, std::uint16_t storedLength);

// What a value marked null in _NullFlags shows.
inline constexpr const char* nullText = ".NULL.";

// Decoders of the binary forms, for tests and for the sort.
std::int64_t julianDayToCivil(std::int64_t julianDay, int& month, int& day);
std::string dateTimeText(std::int32_t julianDay, std::int32_t milliseconds);
