#pragma once
// The arithmetic of option values ("160k", "2*3", "max(720, 704)"): a recursive-descent
// parser into a node tree, and an evaluator over doubles with named constants,
// functions, 16 variables and loops.
//
// Grammar, loosest first: expression = subexpr {";" subexpr}; subexpr = term {("+"|"-")
// term}; term = factor {("*"|"/") factor}; factor = primary {"^" primary}, all left-
// associative; a primary's signs bind tighter than "^" (-2^2 is 4). Texts longer than
// kMaxExpressionLength or nested deeper than kMaxExpressionDepth are refused, so that a
// malformed text can never exhaust the stack. Loops (while, for) run as long as their
// text says: texts come from code-defined profiles, never from users.

#include <QString>
#include <QStringView>
#include <array>
#include <memory>
#include <utility>
#include <vector>

class Texpression_evaluator;
class TIdent_Func;

enum class Eexpr_type { e_value, e_ident, e_pow, e_mul, e_div, e_add, e_last };

// A node of the parsed tree; owns its children.
struct TEvaluator {
  Eexpr_type expr_type = Eexpr_type::e_value;
  // The number of an e_value node, else a sign multiplier of +1 or -1.
  double value = 1;
  const TIdent_Func* func = nullptr;
  std::unique_ptr<TEvaluator> param0, param1;
};

// A named constant or function.
class TIdent_Func {
 public:
  explicit TIdent_Func(int param_count) : FParamCount(param_count) {}
  virtual ~TIdent_Func() = default;
  int ParamCount() const { return FParamCount; }
  // The identifier's value for a node that names it (arguments in param0, param1).
  virtual double res(Texpression_evaluator& ev, const TEvaluator& node) const = 0;

 private:
  int FParamCount;
};

using TSingleparamFunc = double (*)(double);
using TSingleparamWithOpaqueFunc = double (*)(void* opaque, double);
using TDoubleParamFunc = double (*)(double, double);
using TDoubleParamWithOpaqueFunc = double (*)(void* opaque, double, double);

class Texpression_evaluator {
 public:
  static constexpr int kVariableCount = 16;
  static constexpr qsizetype kMaxExpressionLength = 4096;
  static constexpr int kMaxExpressionDepth = 64;

  Texpression_evaluator();
  ~Texpression_evaluator();
  Texpression_evaluator(const Texpression_evaluator&) = delete;
  Texpression_evaluator& operator=(const Texpression_evaluator&) = delete;

  // Frees the tree and every identifier; registers the built-ins again when asked.
  void Clear(bool keep_builtin);
  // Adds the pair; an existing name gets the new identifier. Answers its index.
  int AddIdent(const QString& name, std::unique_ptr<TIdent_Func> ident);
  int AddConstant(const QString& name, double value);
  int Addspfunc(const QString& name, TSingleparamFunc f);
  int Addspfunc(const QString& name, TSingleparamWithOpaqueFunc f);
  int Adddpfunc(const QString& name, TDoubleParamFunc f);
  int Adddpfunc(const QString& name, TDoubleParamWithOpaqueFunc f);

  // False with error_text set (empty for an empty text); the old tree is gone either way.
  bool parse(const QString& text);
  // NaN when nothing is parsed.
  double eval();

  const QString& error_text() const { return FErrorText; }
  bool CaseSensitive = false;
  void* opaque = nullptr;

  // The state the built-ins work on.
  double evalNode(const TEvaluator& node);
  std::array<double, kVariableCount> variables{};
  int loopvar = 0;

 private:
  class TParser;
  const TIdent_Func* FindIdent(const QString& name) const;
  void AddBuiltins();

  std::vector<std::pair<QString, std::unique_ptr<TIdent_Func>>> FIdents;
  std::unique_ptr<TEvaluator> FRoot;
  QString FErrorText;
};

// A fresh evaluator with the built-ins parses and evaluates text; NaN when it does not parse.
double EvaluateExpression(const QString& text);
