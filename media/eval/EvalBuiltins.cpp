// The evaluator's identifiers and the built-ins every evaluator starts with.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>

#include "media/eval/ExpressionEvaluator.h"

namespace {

// The value of a loop whose body did not run, and of randg with an argument that is not finite.
constexpr double kNoResult = std::numeric_limits<double>::quiet_NaN();

class Tident_const : public TIdent_Func {
 public:
  explicit Tident_const(double v) : TIdent_Func(0), v_(v) {}
  double res(Texpression_evaluator&, const TEvaluator&) const override { return v_; }

 private:
  double v_;
};

class TIdent_spfunc : public TIdent_Func {
 public:
  explicit TIdent_spfunc(TSingleparamFunc f) : TIdent_Func(1), f_(f) {}
  double res(Texpression_evaluator& ev, const TEvaluator& n) const override { return f_(ev.evalNode(*n.param0)); }

 private:
  TSingleparamFunc f_;
};

// The opaque pointer is read from the evaluator at each evaluation, not stored when the function
// is added.
class Tident_spofunc : public TIdent_Func {
 public:
  explicit Tident_spofunc(TSingleparamWithOpaqueFunc f) : TIdent_Func(1), f_(f) {}
  double res(Texpression_evaluator& ev, const TEvaluator& n) const override {
    return f_(ev.opaque, ev.evalNode(*n.param0));
  }

 private:
  TSingleparamWithOpaqueFunc f_;
};

class TIdent_dpfunc : public TIdent_Func {
 public:
  explicit TIdent_dpfunc(TDoubleParamFunc f) : TIdent_Func(2), f_(f) {}
  double res(Texpression_evaluator& ev, const TEvaluator& n) const override {
    // Evaluated in a statement of its own because C++ leaves the order of call arguments open, and
    // arguments can have side effects, as st and random do.
    const double a = ev.evalNode(*n.param0);
    return f_(a, ev.evalNode(*n.param1));
  }

 private:
  TDoubleParamFunc f_;
};

class Tident_dpofunc : public TIdent_Func {
 public:
  explicit Tident_dpofunc(TDoubleParamWithOpaqueFunc f) : TIdent_Func(2), f_(f) {}
  double res(Texpression_evaluator& ev, const TEvaluator& n) const override {
    // First argument before second here too, for the same reason.
    const double a = ev.evalNode(*n.param0);
    return f_(ev.opaque, a, ev.evalNode(*n.param1));
  }

 private:
  TDoubleParamWithOpaqueFunc f_;
};

// A built-in that works on the evaluator itself (variables, loops).
class TIdent_special : public TIdent_Func {
 public:
  using Body = std::function<double(Texpression_evaluator&, const TEvaluator&)>;
  // The body gets the node with its parameters not yet evaluated, so it decides when, in which
  // order and how often each one runs. The loops depend on that.
  TIdent_special(int count, Body body) : TIdent_Func(count), body_(std::move(body)) {}
  double res(Texpression_evaluator& ev, const TEvaluator& n) const override { return body_(ev, n); }

 private:
  Body body_;
};

// A variable index: truncated and clamped to 0..15 (NaN reads variable 0).
int VariableIndex(double v) {
  // Written as a negation so that NaN, which fails every comparison, lands here with zero and the
  // negatives.
  if (!(v > 0)) return 0;
  // The limit is applied while the value is still a double, since converting one beyond the int
  // range is undefined: 3.9 gives 3 and 1e300 gives 15.
  return static_cast<int>(std::min(std::trunc(v), double{Texpression_evaluator::kVariableCount - 1}));
}

// F(n) and F(n + 1) for a whole n >= 0, by doubling: log2(n) steps.
std::pair<double, double> FibPair(double n) {
  if (n < 1) return {0, 1};
  const auto [a, b] = FibPair(std::floor(n / 2));
  // Past the double range the numbers stay infinite (inf - inf would make NaN).
  if (std::isinf(b)) return {b, b};
  // With a = F(k) and b = F(k + 1), these are F(2k) and F(2k + 1). For n = 10, k is 5, a is 5 and
  // b is 8, giving 5 * (16 - 5) = 55 and 25 + 64 = 89. For n = 11 the pair moves one on, to 89 and
  // 144.
  const double even = a * (2 * b - a), odd = a * a + b * b;
  if (std::fmod(n, 2) == 0) return {even, odd};
  return {odd, even + odd};
}

// The floor(x)-th Fibonacci number; 0 for 0 and NaN, 1 below 3. Halving x and its
// successor separately would take time proportional to x.
double Fib(double x) {
  if (x == 0 || std::isnan(x)) return 0;
  // Negative numbers and fractions such as 0.5 also give 1.
  if (x < 3) return 1;
  // Half of infinity is infinity, so FibPair would never reach its end.
  if (std::isinf(x)) return x;
  return FibPair(std::floor(x)).first;
}

std::mt19937_64& Generator() {
  // One generator per thread, seeded on that thread's first use, so evaluators on different
  // threads need no lock.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return generator;
}

// A whole number from 0 to ceil(x) - 1: random(2.5) rounds up to 3 and gives 0, 1 or 2. NaN,
// infinities and arguments of zero or less give 0.
double Random(double x) {
  const double n = std::ceil(x);
  if (!(n >= 1) || std::isinf(n)) return 0;
  return std::floor(std::uniform_real_distribution<double>(0, 1)(Generator()) * n);
}

double RandG(double mean, double deviation) {
  if (!std::isfinite(mean) || !std::isfinite(deviation)) return kNoResult;
  // The sign of the deviation is ignored.
  return std::normal_distribution<double>(mean, std::fabs(deviation))(Generator());
}

// Evaluates the condition before each pass and returns the last value of the body. Zero and NaN
// both end the loop. There is no limit on passes, so something evaluated inside, such as st, has
// to change the condition.
double While(Texpression_evaluator& ev, const TEvaluator& n) {
  double r = kNoResult;
  for (;;) {
    const double c = ev.evalNode(*n.param0);
    if (c == 0 || std::isnan(c)) return r;
    r = ev.evalNode(*n.param1);
  }
}

double For(Texpression_evaluator& ev, const TEvaluator& n) {
  // The count is evaluated once, before the loop, so the body cannot change the number of passes.
  const double count = std::trunc(ev.evalNode(*n.param0));
  if (!(count > 0)) return kNoResult;
  // Larger counts, infinity included, are cut to the largest int before the conversion, which
  // would otherwise be undefined.
  const int last = count >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(count);
  // Saved and put back at the end, so that an outer loop sees its own counter again after a nested
  // one.
  const int saved = ev.loopvar;
  double r = kNoResult;
  // The counter is 64 bits wide: when last is the largest int, the final increment of an int would
  // overflow.
  for (int64_t i = 1; i <= last; ++i) {
    ev.loopvar = static_cast<int>(i);
    r = ev.evalNode(*n.param1);
  }
  ev.loopvar = saved;
  return r;
}

}  // namespace

int Texpression_evaluator::AddConstant(const QString& name, double value) {
  return AddIdent(name, std::make_unique<Tident_const>(value));
}
int Texpression_evaluator::Addspfunc(const QString& name, TSingleparamFunc f) {
  return AddIdent(name, std::make_unique<TIdent_spfunc>(f));
}
int Texpression_evaluator::Addspfunc(const QString& name, TSingleparamWithOpaqueFunc f) {
  return AddIdent(name, std::make_unique<Tident_spofunc>(f));
}
int Texpression_evaluator::Adddpfunc(const QString& name, TDoubleParamFunc f) {
  return AddIdent(name, std::make_unique<TIdent_dpfunc>(f));
}
int Texpression_evaluator::Adddpfunc(const QString& name, TDoubleParamWithOpaqueFunc f) {
  return AddIdent(name, std::make_unique<Tident_dpofunc>(f));
}

// Registers the constants, then the plain functions, then the built-ins that need the evaluator
// itself.
void Texpression_evaluator::AddBuiltins() {
  AddConstant(QStringLiteral("pi"), 3.141592653589793);
  AddConstant(QStringLiteral("e"), 2.718281828459045);
  AddConstant(QStringLiteral("nan"), kNoResult);
  const std::pair<const char*, TSingleparamFunc> plain[] = {
      {"sinh", [](double x) { return std::sinh(x); }},
      {"cosh", [](double x) { return std::cosh(x); }},
      {"tanh", [](double x) { return std::tanh(x); }},
      {"asin", [](double x) { return std::asin(x); }},
      {"acos", [](double x) { return std::acos(x); }},
      {"atanh", [](double x) { return std::atanh(x); }},
      {"asinh", [](double x) { return std::asinh(x); }},
      {"acosh", [](double x) { return std::acosh(x); }},
      {"log", [](double x) { return std::log10(x); }},
      {"ln", [](double x) { return std::log(x); }},
      // These in extended precision.
      {"sin", [](double x) { return static_cast<double>(std::sin(static_cast<long double>(x))); }},
      {"cos", [](double x) { return static_cast<double>(std::cos(static_cast<long double>(x))); }},
      {"tan", [](double x) { return static_cast<double>(std::tan(static_cast<long double>(x))); }},
      {"atan", [](double x) { return static_cast<double>(std::atan(static_cast<long double>(x))); }},
      {"sqrt", [](double x) { return static_cast<double>(std::sqrt(static_cast<long double>(x))); }},
      {"exp", [](double x) { return static_cast<double>(std::exp(static_cast<long double>(x))); }},
  };
  // The function type selects the Addspfunc overload, here the one without the opaque pointer.
  for (const auto& [name, f] : plain) Addspfunc(QString::fromLatin1(name), f);
  // A comparison with NaN is false, so the second argument wins: max(nan, 1) is 1 but max(1, nan)
  // is NaN. The same holds for min.
  Adddpfunc(QStringLiteral("max"), [](double a, double b) { return a > b ? a : b; });
  Adddpfunc(QStringLiteral("min"), [](double a, double b) { return a < b ? a : b; });
  // The base comes first: logn(2, 8) is 3.
  Adddpfunc(QStringLiteral("logn"), [](double b, double x) { return std::log(x) / std::log(b); });
  Addspfunc(QStringLiteral("ceil"), [](double x) { return std::ceil(x); });
  Addspfunc(QStringLiteral("floor"), [](double x) { return std::floor(x); });
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  Addspfunc(QStringLiteral("round"), [](double x) { return std::nearbyint(x); });
  Addspfunc(QStringLiteral("random"), Random);
  Adddpfunc(QStringLiteral("randg"), RandG);
  Addspfunc(QStringLiteral("abs"), [](double x) { return std::fabs(x); });
  // Falls as x grows: 0.5 at zero, towards 0 for large x and towards 1 for very negative x.
  Addspfunc(QStringLiteral("squish"), [](double x) { return 1 / (1 + std::exp(4 * x)); });
  Addspfunc(QStringLiteral("gauss"), [](double x) { return std::exp(-x * x / 2) / std::sqrt(2 * M_PI); });
  // The result takes the sign of b: mod(-1, 3) is -1 - 3 * -1 = 2, where C's fmod gives -1. A zero
  // b gives NaN.
  Adddpfunc(QStringLiteral("mod"), [](double a, double b) { return a - b * std::floor(a / b); });
  // This comparison and the four below yield 0 when either side is NaN, so eq(nan, nan) is 0 and
  // isnan is the way to test for it.
  Adddpfunc(QStringLiteral("eq"), [](double a, double b) { return a == b ? 1.0 : 0.0; });
  Adddpfunc(QStringLiteral("gte"), [](double a, double b) { return a >= b ? 1.0 : 0.0; });
  Adddpfunc(QStringLiteral("gt"), [](double a, double b) { return a > b ? 1.0 : 0.0; });
  Adddpfunc(QStringLiteral("lte"), [](double a, double b) { return a <= b ? 1.0 : 0.0; });
  Adddpfunc(QStringLiteral("lt"), [](double a, double b) { return a < b ? 1.0 : 0.0; });
  AddIdent(QStringLiteral("ld"),
           std::make_unique<TIdent_special>(1, [](Texpression_evaluator& ev, const TEvaluator& n) {
             return ev.variables[VariableIndex(ev.evalNode(*n.param0))];
           }));
  AddIdent(QStringLiteral("st"),
           std::make_unique<TIdent_special>(2, [](Texpression_evaluator& ev, const TEvaluator& n) {
             // The value is evaluated before the index, and that order shows: st(ld(0), st(0, 5))
             // first puts 5 in variable 0, then uses it as the index and stores 5 in variable 5.
             const double v = ev.evalNode(*n.param1);
             ev.variables[VariableIndex(ev.evalNode(*n.param0))] = v;
             return v;
           }));
  Addspfunc(QStringLiteral("fib"), Fib);
  Addspfunc(QStringLiteral("isnan"), [](double x) { return std::isnan(x) ? 1.0 : 0.0; });
  // Both loops must be specials: a plain function would get its arguments evaluated just once.
  AddIdent(QStringLiteral("while"), std::make_unique<TIdent_special>(2, While));
  AddIdent(QStringLiteral("for"), std::make_unique<TIdent_special>(2, For));
  // Reads the counter that For sets, which starts at 1 and belongs to the innermost running loop.
  AddIdent(QStringLiteral("loopvar"),
           std::make_unique<TIdent_special>(
               0, [](Texpression_evaluator& ev, const TEvaluator&) { return static_cast<double>(ev.loopvar); }));
}
