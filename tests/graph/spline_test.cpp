/*
 * Checks the cubic spline routines against an independent reference. solveSpline's second
 * derivatives are compared with solveDense, a Gaussian elimination of the same end-conditioned
 * system, over the shared cases from splineCases. splineValue is then checked to meet each node
 * with continuous slope and curvature. splineCurve is checked to sample 301 points across the
 * nodes, and invalid input is checked to leave the output untouched.
 */
#include "graph/spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The whole n x n system, end conditions included, solved by Gaussian
// elimination with partial pivoting.
std::vector<double> solveDense(const std::vector<double>& y, double h, double e) {
    const std::size_t n = y.size();
    // Augmented matrix: column n holds the right-hand side, which stays zero in the two end rows.
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    // The end rows say m[0] = e*m[1] and m[n-1] = e*m[n-2], and e = 0 gives the natural spline
    // with zero curvature at both ends. For n = 2 there are no inner rows, and these two rows make
    // the whole system.
    a[0][0] = 1.0;
    a[0][1] = -e;
    a[n - 1][n - 1] = 1.0;
    a[n - 1][n - 2] = -e;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        a[i][i - 1] = 1.0;
        a[i][i] = 4.0;
        a[i][i + 1] = 1.0;
        // Inner row i reads m[i-1] + 4m[i] + m[i+1] = 6/h² times the second difference of y. For y
        // = {0,1,0,1,0} and h = 1 the right sides are -12, 12 and -12.
        a[i][n] = 6.0 / (h * h) * (y[i + 1] - 2.0 * y[i] + y[i - 1]);
    }
    for (std::size_t col = 0; col < n; ++col) {
        // Partial pivoting: the row with the largest magnitude in this column is swapped up, so
        // the division below uses the biggest pivot available.
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        std::swap(a[col], a[pivot]);
        for (std::size_t r = col + 1; r < n; ++r) {
            const double factor = a[r][col] / a[col][col];
            for (std::size_t k = col; k <= n; ++k) a[r][k] -= factor * a[col][k];
        }
    }
    std::vector<double> m(n);
    // Back substitution runs from the last row up; `i-- > 0` counts n-1 down to 0 without wrapping
    // the unsigned index.
    for (std::size_t i = n; i-- > 0;) {
        double sum = a[i][n];
        for (std::size_t k = i + 1; k < n; ++k) sum -= a[i][k] * m[k];
        m[i] = sum / a[i][i];
    }
    return m;
}

std::vector<double> randomValues(std::size_t n, unsigned seed) {
    // The generator is seeded, so each case gets the same values on every run.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-500.0, 1500.0);
    std::vector<double> y(n);
    for (double& v : y) v = value(random);
    return y;
}

struct SplineCase {
    const char* name;
    std::vector<double> y;
    double h;
    double e;
};

std::vector<SplineCase> splineCases() {
    return {
        {"0 1 0 1 0", {0, 1, 0, 1, 0}, 1.0, 0.0},
        {"two values", {3, 7}, 1.0, 0.0},
        {"three values", {0, 2, 1}, 1.0, 0.0},
        {"three values, e 0.25", {5, -1, 4}, 1.0, 0.25},
        {"four values, e 0.5", {1, 4, 2, 8}, 1.0, 0.5},
        {"six values, spacing 0.5", {2, 3, 5, 4, 4, 1}, 0.5, 0.0},
        {"ten random values", randomValues(10, 3), 1.0, 0.0},
        {"399 random values", randomValues(399, 11), 1.0, 0.0},
    };
}

TEST(Spline, SecondDerivativesSolveTheWholeSystem) {
    for (const SplineCase& c : splineCases()) {
        SCOPED_TRACE(c.name);
        // The -99 fill makes any entry that solveSpline leaves unwritten show up as a mismatch.
        std::vector<double> m(c.y.size(), -99.0);
        ASSERT_EQ(solveSpline(c.y, m, c.h, c.e), 0);
        const std::vector<double> expected = solveDense(c.y, c.h, c.e);
        // The tolerance is relative for large second derivatives and an absolute 1e-9 below
        // magnitude 1.
        for (std::size_t i = 0; i < m.size(); ++i)
            EXPECT_NEAR(m[i], expected[i], 1e-9 * std::max(1.0, std::fabs(expected[i]))) << "m[" << i << "]";
    }
}

// The curve meets every node, its slope and curvature run on through the
// inner nodes, and the natural spline is straight at both ends.
TEST(Spline, CurvePassesThroughTheNodesSmoothly) {
    for (const SplineCase& c : splineCases()) {
        SCOPED_TRACE(c.name);
        const std::size_t n = c.y.size();
        std::vector<double> m(n);
        ASSERT_EQ(solveSpline(c.y, m, c.h, c.e), 0);
        const double scale = 1e-9 * std::max(1.0, *std::max_element(c.y.begin(), c.y.end()));
        // Interval j spans t from j*h to (j+1)*h and runs from y[j-1] to y[j], so node k, counted
        // from 1, sits at t = k*h.
        const auto value = [&](double t, int j) { return splineValue(t, c.y, m, c.h, j); };
        // Central differences use step 1e-4 for slope and 1e-3 for curvature, so each interval's
        // polynomial is evaluated slightly beyond its ends.
        const auto slope = [&](double t, int j) { return (value(t + 1e-4, j) - value(t - 1e-4, j)) / 2e-4; };
        const auto curvature = [&](double t, int j) {
            const double d = 1e-3;
            return (value(t + d, j) - 2.0 * value(t, j) + value(t - d, j)) / (d * d);
        };
        for (int j = 1; j < static_cast<int>(n); ++j) {
            EXPECT_NEAR(value(j * c.h, j), c.y[j - 1], scale) << "interval " << j << " left end";
            EXPECT_NEAR(value((j + 1) * c.h, j), c.y[j], scale) << "interval " << j << " right end";
        }
        // Inner node j*h is the right end of interval j-1 and the left end of interval j, so both
        // polynomials must agree there on slope and curvature.
        for (int j = 2; j < static_cast<int>(n); ++j) {
            const double node = j * c.h;
            EXPECT_NEAR(slope(node, j - 1), slope(node, j), 1e-5 * std::max(1.0, std::fabs(slope(node, j)))) << "node " << j;
            EXPECT_NEAR(curvature(node, j - 1), curvature(node, j), 1e-3 * std::max(1.0, std::fabs(m[j - 1]))) << "node " << j;
        }
        // Only e = 0 forces zero end curvature; other values of e tie each end curvature to its
        // neighbour instead.
        if (c.e == 0.0) {
            const double tolerance = 1e-3 * std::max(1.0, *std::max_element(m.begin(), m.end()));
            EXPECT_NEAR(curvature(c.h, 1), 0.0, tolerance) << "first node";
            EXPECT_NEAR(curvature(static_cast<double>(n) * c.h, static_cast<int>(n) - 1), 0.0, tolerance) << "last node";
        }
    }
}

TEST(Spline, CurveOfTheGraph) {
    struct Case {
        const char* name;
        std::vector<double> y;
    };
    const Case cases[] = {
        {"two values: a straight line", {3, 7}},
        {"three values: one bend", {0, 2, 1}},
        {"0 1 0 1 0", {0, 1, 0, 1, 0}},
        {"seven values", {4, -2, 6, 6, 0, 3, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SplinePoint> points = splineCurve(c.y);
        // 301 points put a at 0, 1/300, ..., 1.
        ASSERT_EQ(points.size(), 301u);
        const double n = static_cast<double>(c.y.size());
        for (std::size_t p = 0; p < points.size(); ++p)
            EXPECT_NEAR(points[p].a, static_cast<double>(p) / 300.0, 1e-9) << "point " << p;
        // A node falls on every (300 / (n - 1))th point when that is whole.
        if (300 % (c.y.size() - 1) == 0) {
            // For five values every = 300/4 = 75, so the nodes fall on points 0, 75, 150, 225 and
            // 300.
            const std::size_t every = 300 / (c.y.size() - 1);
            for (std::size_t k = 0; k < c.y.size(); ++k)
                EXPECT_NEAR(points[k * every].value, c.y[k], 1e-9) << "node " << k + 1;
        }
        // Straight ends: the curvature grows from 0 at the first and last
        // node, so there it is a small part of the largest one on the curve.
        const double step = (n - 1) / 300.0;
        // Dividing by step², the spacing in node units, makes each bend a curvature per node
        // spacing whatever the number of values.
        std::vector<double> bends;
        for (std::size_t p = 1; p + 1 < points.size(); ++p)
            bends.push_back((points[p + 1].value - 2 * points[p].value + points[p - 1].value) / (step * step));
        double largest = 0;
        for (double bend : bends) largest = std::max(largest, std::fabs(bend));
        // The first and last bends lie one point in from the ends, where a natural spline's
        // curvature is nearly zero.
        EXPECT_LE(std::fabs(bends.front()), 0.05 * largest + 1e-6);
        EXPECT_LE(std::fabs(bends.back()), 0.05 * largest + 1e-6);
    }

    // Two values: every point on the line between them.
    for (const SplinePoint& point : splineCurve(std::vector<double>{3, 7})) EXPECT_NEAR(point.value, 3 + 4 * point.a, 1e-9);

    // Three values: a single curvature, here bending down all the way.
    const std::vector<SplinePoint> bend = splineCurve(std::vector<double>{0, 2, 1});
    // Every second difference on the three-value curve must be non-positive, and the most negative
    // must pass -1e-5 so that a straight line fails.
    double strongest = 0;
    for (std::size_t p = 1; p + 1 < bend.size(); ++p) {
        const double second = bend[p + 1].value - 2 * bend[p].value + bend[p - 1].value;
        EXPECT_LE(second, 1e-12) << "point " << p;
        strongest = std::min(strongest, second);
    }
    EXPECT_LT(strongest, -1e-5);
}

TEST(Spline, TooFewNodesOrTooShortAnArray) {
    struct Case {
        const char* name;
        std::vector<double> y;
        std::size_t mSize;
        double h;
        int result;
    };
    // A result of 1 marks rejected input: fewer than two nodes, m shorter than y, or zero spacing.
    const Case cases[] = {
        {"one node", {5}, 1, 1.0, 1},
        {"no node", {}, 0, 1.0, 1},
        {"m shorter than y", {1, 2, 3, 4}, 3, 1.0, 1},
        {"spacing 0", {1, 2, 3, 4}, 4, 0.0, 1},
        {"two nodes", {1, 2}, 2, 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> m(c.mSize, 42.0);
        EXPECT_EQ(solveSpline(c.y, m, c.h, 0.0), c.result);
        // A rejected call must leave every 42 in m, so nothing is written before the checks fail.
        if (c.result != 0) {
            for (double v : m) EXPECT_EQ(v, 42.0);
        }
    }
    // splineCurve gives no points for a single value.
    EXPECT_TRUE(splineCurve(std::vector<double>{5}).empty());
}

}  // namespace
