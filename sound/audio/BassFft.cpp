/*
 * Computes a Hann-windowed magnitude spectrum. The samples are weighted, transformed in place by
 * an iterative radix-2 FFT, and the first half of the bins is scaled by the window sum.
 */
#include "BassFft.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace bass {

std::vector<float> FftMagnitudes(std::vector<float> samples) {
  const std::size_t n = samples.size();
  // Sizes that are not powers of two, or below 2, give an empty result.
  if (n < 2 || (n & (n - 1)) != 0)
    return {};

  std::vector<std::complex<double>> x(n);
  double windowSum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // For n = 4 the weights are 0, 0.5, 1 and 0.5, so the window sum is 2.
    const double w =
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    windowSum += w;
    x[i] = samples[i] * w;
  }

  // Iterative radix-2: bit-reversal permutation, then butterflies of growing span.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    // Adds one to `j` as a bit-reversed counter, clearing carried bits from the top down: for n =
    // 8, j runs 4, 2, 6 as i runs 1, 2, 3.
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    // Swapping only when i < j exchanges each pair once.
    if (i < j)
      std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < n; start += len) {
      std::complex<double> w(1, 0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const auto even = x[start + k];
        const auto odd = x[start + k + len / 2] * w;
        x[start + k] = even + odd;
        x[start + k + len / 2] = even - odd;
        w *= step;
      }
    }
  }

  // A sine of amplitude A puts A/2 * sum(window) into its bin; doubling over the window sum gives A.
  std::vector<float> magnitudes(n / 2);
  // The upper half of the bins mirrors the lower half for real input, so only n/2 bins are kept.
  for (std::size_t k = 0; k < n / 2; ++k)
    magnitudes[k] = static_cast<float>(2 * std::abs(x[k]) / windowSum);
  return magnitudes;
}

} // namespace bass
