// Places on the screen: a rectangle of cells, and a run of cells on one row.
#pragma once

// Rows top..bottom and columns left..right, both ends included.
struct Rect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;

    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
    bool contains(int row, int column) const {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
    bool overlaps(const Rect& other) const {
        return top <= other.bottom && other.top <= bottom && left <= other.right && other.left <= right;
    }
    // The cells inside a frame one cell wide drawn on this rectangle's edges.
    Rect interior() const { return {top + 1, left + 1, bottom - 1, right - 1}; }

    bool operator==(const Rect&) const = default;
};

// A field on one row: width cells from column.
struct RowSpan {
    int row = 0;
    int column = 0;
    int width = 0;
};
