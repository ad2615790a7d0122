// Cubic spline through equally spaced values: the second derivatives at the
// nodes, the value of the curve between two nodes, and the points of the
// spline graph's curve.
//
// Nodes are numbered from 1: node k (value y[k - 1]) lies at abscissa k * h.
#pragma once

#include <span>
#include <vector>

// Solves for the second derivatives m[0..n-1] at the n = y.size() nodes of
// spacing h the tridiagonal system
//   m[i-1] + 4 m[i] + m[i+1] = 6 / h^2 * (y[i+1] - 2 y[i] + y[i-1]),  i = 1..n-2,
// with the end conditions m[0] = e * m[1] and m[n-1] = e * m[n-2]; e = 0
// gives the natural spline, straight at both ends. Two nodes give m = 0 (a
// straight line); three give m[1] = 6 (y[2] - 2 y[1] + y[0]) / ((4 + 2e) h^2).
// e must keep the system regular (|e| < 1 always does). Returns 0, or 1 when
// there are fewer than 2 nodes, m is shorter than y or h is not positive
// (m is then left unchanged). Its work array comes from the heap
// (std::bad_alloc when there is none).
int solveSpline(std::span<const double> y, std::span<double> m, double h, double e);

// The cubic between node j and node j + 1 (values y[j-1] and y[j]) at
// abscissa t, for 1 <= j <= y.size() - 1; t outside the interval extends
// that cubic.
double splineValue(double t, std::span<const double> y, std::span<const double> m, double h, int j);

// A point of the drawn curve: a from 0 at the first node to 1 at the last,
// and the spline's value there.
struct SplinePoint {
    double a;
    double value;
};

// The 301 points of the spline graph's curve through y (natural spline,
// spacing 1): t runs from 1 to n in steps of (n - 1) / 300, each point at
// a = (t - 1) / (n - 1). Empty for fewer than 2 values.
std::vector<SplinePoint> splineCurve(std::span<const double> y);
