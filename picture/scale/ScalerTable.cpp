/*
 * Describes each scaler in one constant row: its names, its provider, the number that provider
 * knows it by, and a substitute. A caller indexes the table with an EScaler value, checks the
 * provider and, if that is missing, moves on to the alternative. Each alternative is an own
 * scaler, and an own scaler names itself, so one such step is enough.
 */
#include "picture/scale/ScalerTable.h"

namespace {
constexpr EScalerProvider QEL = SCALER_PROVIDER_QEL;
constexpr EScalerProvider IPP = SCALER_PROVIDER_IPP;
constexpr EScalerProvider SWS = SCALER_PROVIDER_SWS;
}  // namespace

// Rows must stand in the order of EScaler, as nothing in a row repeats its index. A surplus row
// does not compile, but a forgotten one does: the last entry is then zero-filled, with null names.
// enum_ has meaning only together with provider: 16 is Lanczos for IPP and Point for SWS. For the
// own scalers it equals the row index, 0 to 14. Short names are no unique key, since "Cubic (IPP)"
// occurs twice. Example: SCALER_SWS_POINT is 27, and row 27 holds flag 16 with SCALER_QEL_FASTBOX
// as its substitute.
const TScalerInformation ScalerTable[SCALER_COUNT] = {
    {"Box (Qel)", "Box (Qel)", 0, QEL, SCALER_QEL_BOX, false},
    {"Fast Box (Qel)", "Fast Box (Qel)", 1, QEL, SCALER_QEL_FASTBOX, false},
    {"Linear (Qel)", "Linear (Qel)", 2, QEL, SCALER_QEL_LINEAR, false},
    {"Fast linear (Qel)", "Fast linear (Qel)", 3, QEL, SCALER_QEL_FASTLINEAR, false},
    {"Cosine (Qel)", "Cosine (Qel)", 4, QEL, SCALER_QEL_COSINE, false},
    {"Spline (Qel)", "Spline (Qel)", 5, QEL, SCALER_QEL_SPLINE, false},
    {"Mitchell (Qel)", "Mitchell (Qel)", 6, QEL, SCALER_QEL_MITCHELL, false},
    {"Cubic (Qel)", "Cubic (Qel)", 7, QEL, SCALER_QEL_CUBIC, false},
    {"Hermite (Qel)", "Hermite (Qel)", 8, QEL, SCALER_QEL_HERMITE, false},
    {"Lanczos (Qel)", "Windowed sinc Lanczos (Qel)", 9, QEL, SCALER_QEL_LANCZOS, false},
    {"Gaussian (Qel)", "Windowed sinc Gaussian (Qel)", 10, QEL, SCALER_QEL_GAUSSIAN, false},
    {"Blackman (Qel)", "Windowed sinc Blackman (Qel)", 11, QEL, SCALER_QEL_BLACKMAN, false},
    {"Hann (Qel)", "Windowed sinc Hann (Qel)", 12, QEL, SCALER_QEL_HANN, false},
    {"Hamming (Qel)", "Windowed sinc Hamming (Qel)", 13, QEL, SCALER_QEL_HAMMING, false},
    {"SinSh (Qel)", "Hyperbolic sine (Qel)", 14, QEL, SCALER_QEL_SINSH, false},
    {"Nearest Neighbour (IPP)", "Nearest Neighbour (Intel Performance Primitives)", 1, IPP, SCALER_QEL_FASTBOX, false},
    {"Linear (IPP)", "Linear (Intel Performance Primitives)", 2, IPP, SCALER_QEL_FASTLINEAR, false},
    {"Cubic (IPP)", "Cubic (Intel Performance Primitives)", 4, IPP, SCALER_QEL_CUBIC, false},
    {"Cubic (IPP)", "Cubic 2 parameters (B=1, C=0) (Intel Performance Primitives)", 5, IPP, SCALER_QEL_SPLINE, false},
    {"Catmullrom (IPP)", "Catmullrom (cubic) 2 parameters (B=0, C=1/2) (Intel Performance Primitives)", 6, IPP,
     SCALER_QEL_MITCHELL, false},
    {"Cubic B05 C03 (IPP)", "Cubic 2 parameters (B=1/2, C=3/10) (Intel Performance Primitives)", 7, IPP,
     SCALER_QEL_HERMITE, false},
    {"Super (IPP)", "Super downsampler (Intel Performance Primitives)", 8, IPP, SCALER_QEL_LANCZOS, false},
    {"Lanczos (IPP)", "Lanczos (Intel Performance Primitives)", 16, IPP, SCALER_QEL_LANCZOS, false},
    {"Fast bilinear (SWS)", "Fast bilinear (GNU Libswscale)", 1, SWS, SCALER_QEL_FASTLINEAR, false},
    {"Bilinear (SWS)", "Bilinear (GNU Libswscale)", 2, SWS, SCALER_QEL_LINEAR, false},
    {"Bicubic (SWS)", "Bicubic (GNU Libswscale)", 4, SWS, SCALER_QEL_CUBIC, false},
    {"Experimental (SWS)", "Experimental (GNU Libswscale)", 8, SWS, SCALER_QEL_COSINE, false},
    {"Point (SWS)", "Point (GNU Libswscale)", 16, SWS, SCALER_QEL_FASTBOX, false},
    {"Area (SWS)", "Area (GNU Libswscale)", 32, SWS, SCALER_QEL_BOX, false},
    {"Bicublin (SWS)", "Bicubic Y, Bilinear UV (GNU Libswscale)", 64, SWS, SCALER_QEL_LINEAR, false},
    {"Gaussian (SWS)", "Gaussian (GNU Libswscale)", 128, SWS, SCALER_QEL_GAUSSIAN, false},
    {"Sinc (SWS)", "Sinc (GNU Libswscale)", 256, SWS, SCALER_QEL_BLACKMAN, false},
    {"Lanczos (SWS)", "Lanczos (GNU Libswscale)", 512, SWS, SCALER_QEL_LANCZOS, false},
    {"Spline (SWS)", "Spline (GNU Libswscale)", 1024, SWS, SCALER_QEL_SPLINE, false},
};
