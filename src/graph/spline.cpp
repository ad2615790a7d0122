#include "graph/spline.h"

#include <cstddef>

int solveSpline(std::span<const double> y, std::span<double> m, double h, double e) {
    const std::size_t n = y.size();
    if (n < 2 || m.size() < n || !(h > 0)) return 1;
    for (std::size_t i = 0; i < n; ++i) m[i] = 0.0;
    if (n == 2) return 0;  // no inner node: both ends are 0 times each other

    // Rows 1..n-2, with m[0] = e m[1] folded into the first row and
    // m[n-1] = e m[n-2] into the last (one row holding both for three nodes).
    // Forward elimination keeps the pivots in w; back substitution divides.
    std::vector<double> w(n, 0.0);
    const double scale = 6.0 / (h * h);
    for (std::size_t i = 1; i + 1 < n; ++i) m[i] = (y[i + 1] - 2.0 * y[i] + y[i - 1]) * scale;
    const std::size_t last = n - 2;
    for (std::size_t i = 1; i <= last; ++i) {
        double diagonal = 4.0;
        if (i == 1) diagonal += e;
        if (i == last) diagonal += e;
        if (i == 1) {
            w[i] = diagonal;
        } else {
            w[i] = diagonal - 1.0 / w[i - 1];
            m[i] -= m[i - 1] / w[i - 1];
        }
    }
    m[last] /= w[last];
    for (std::size_t i = last - 1; i >= 1; --i) m[i] = (m[i] - m[i + 1]) / w[i];
    m[n - 1] = e * m[n - 2];
    m[0] = e * m[1];
    return 0;
}

double splineValue(double t, std::span<const double> y, std::span<const double> m, double h, int j) {
    const auto k = static_cast<std::size_t>(j);
    const double a = ((j + 1) * h - t) / h;
    const double b = (t - j * h) / h;
    return a * y[k - 1] + b * y[k] - (m[k - 1] * (a - a * a * a) + m[k] * (b - b * b * b)) * h * h / 6.0;
}

std::vector<SplinePoint> splineCurve(std::span<const double> y) {
    const std::size_t n = y.size();
    if (n < 2) return {};
    std::vector<double> m(n);
    solveSpline(y, m, 1.0, 0.0);
    const double last = static_cast<double>(n - 1);
    const double step = last / 300.0;
    std::vector<SplinePoint> points;
    points.reserve(301);
    double t = 1.0;
    int j = 1;
    for (int p = 0; p <= 300; ++p) {
        while (j + 1 <= t && j < static_cast<int>(n) - 1) ++j;
        points.push_back({(t - 1.0) / last, splineValue(t, y, m, 1.0, j)});
        t += step;
    }
    return points;
}
