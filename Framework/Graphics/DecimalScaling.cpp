/*
 * Scales one image side by a decimal ratio in pure integer arithmetic. Divide makes the ratio
 * height / width as a mantissa and a scale; one direction divides by it, the other multiplies and
 * lets Normalise shorten the product, and Truncate drops the fraction. A zero width throws in
 * either direction, a zero height only in WidthForHeight.
 */
#include "Framework/Graphics/DecimalScaling.h"

#include "Framework/Utils/Exceptions.h"

namespace Quillbeck::Framework::Graphics {

namespace {

using u128 = unsigned __int128;

constexpr u128 MantissaLimit = u128(1) << 96;
constexpr int MaxScale = 28;

struct Decimal
{
    u128 mantissa = 0; // value = mantissa / 10^scale
    int scale = 0;
};

u128 PowerOfTen(int exponent)
{
    u128 value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

bool RoundsUp(u128 quotient, u128 remainder, u128 divisor)
{
    // Ties go to the even quotient: 25 / 10 stays 2, 35 / 10 becomes 4.
    const u128 twice = remainder * 2;
    return twice > divisor || (twice == divisor && (quotient & 1) != 0);
}

// numerator / divisor with as many fractional digits as the mantissa holds.
Decimal Divide(u128 numerator, u128 divisor)
{
    if (divisor == 0)
        throw Utils::ArgumentException("division by zero");
    Decimal result{numerator / divisor, 0};
    u128 remainder = numerator % divisor;
    if (result.mantissa >= MantissaLimit)
        throw Utils::ArgumentOutOfRangeException("value is too large for a decimal");
    // Long division, one digit per turn. 100 / 3 stops at 27 fractional digits because another
    // would pass 96 bits; the break leaves mantissa and remainder untouched, so the rounding below
    // fits the digits kept.
    while (remainder != 0 && result.scale < MaxScale) {
        const u128 widened = remainder * 10;
        const u128 next = result.mantissa * 10 + widened / divisor;
        if (next >= MantissaLimit)
            break;
        result.mantissa = next;
        remainder = widened % divisor;
        ++result.scale;
    }
    if (remainder != 0 && RoundsUp(result.mantissa, remainder, divisor))
        ++result.mantissa;
    return result;
}

// An exact product brought back into 96 bits by dropping fractional digits.
Decimal Normalise(u128 mantissa, int scale)
{
    // Each try rounds the full product afresh, since rounding an already rounded value could shift
    // the last digit.
    for (int drop = 0; drop <= scale; ++drop) {
        const u128 unit = PowerOfTen(drop);
        u128 kept = mantissa / unit;
        if (drop > 0 && RoundsUp(kept, mantissa % unit, unit))
            ++kept;
        if (kept < MantissaLimit)
            return {kept, scale - drop};
    }
    throw Utils::ArgumentOutOfRangeException("value is too large for a decimal");
}

quint64 Truncate(const Decimal& value)
{
    return static_cast<quint64>(value.mantissa / PowerOfTen(value.scale));
}

} // namespace

quint64 DecimalScaling::WidthForHeight(quint32 targetHeight, quint32 width, quint32 height)
{
    const Decimal ratio = Divide(height, width);
    // Dividing by mantissa / 10^scale is multiplying by 10^scale first: for 800 x 600 the ratio is
    // 75 at scale 2, and height 300 gives 30000 / 75 = 400.
    return Truncate(Divide(u128(targetHeight) * PowerOfTen(ratio.scale), ratio.mantissa));
}

quint64 DecimalScaling::HeightForWidth(quint32 targetWidth, quint32 width, quint32 height)
{
    const Decimal ratio = Divide(height, width);
    return Truncate(Normalise(u128(targetWidth) * ratio.mantissa, ratio.scale));
}

} // namespace Quillbeck::Framework::Graphics
