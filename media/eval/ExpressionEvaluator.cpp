/*
 * Turns an option text into a number in two steps: parse() builds a tree of TEvaluator nodes, and
 * eval() walks it. The parser has one function per precedence level, each calling the next tighter
 * one, from Expression() down to Primary(), which returns to Expression() for parentheses and
 * arguments. Syntax errors travel as TParseError and end in parse(), which leaves no tree behind.
 * Nodes point straight at identifiers owned by FIdents, so replacing or clearing an identifier
 * also has to drop the tree.
 */
#include "media/eval/ExpressionEvaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "media/eval/PrefixedNumber.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

std::unique_ptr<TEvaluator> MakeNode(Eexpr_type type, std::unique_ptr<TEvaluator> p0, std::unique_ptr<TEvaluator> p1) {
  auto node = std::make_unique<TEvaluator>();
  node->expr_type = type;
  node->param0 = std::move(p0);
  node->param1 = std::move(p1);
  return node;
}

// Raised inside the parser only; parse() turns it into error_text.
struct TParseError {
  QString text;
};

}  // namespace

class Texpression_evaluator::TParser {
 public:
  TParser(const Texpression_evaluator& ev, QStringView text) : ev_(ev), t_(text) {}

  std::unique_ptr<TEvaluator> Expression() {
    const TDepth depth(*this);
    auto left = Subexpr();
    while (Peek() == u';') {
      ++pos_;
      left = MakeNode(Eexpr_type::e_last, std::move(left), Subexpr());
    }
    return left;
  }

  // Skips blanks; true when the whole text was read.
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= t_.size();
  }
  QString Rest() const { return t_.mid(pos_).toString(); }

 private:
  // Guards the recursion of nested parentheses and arguments.
  struct TDepth {
    explicit TDepth(TParser& p) : p_(p) {
      // The outermost Expression() takes the first level, so with a limit of 64 a text may hold 63
      // parentheses inside each other. When this throws, the destructor does not run and depth_
      // stays raised, so a parser is finished after an error.
      if (++p_.depth_ > kMaxExpressionDepth) throw TParseError{QStringLiteral("Expression nested too deeply")};
    }
    ~TDepth() { --p_.depth_; }
    TParser& p_;
  };

  void SkipBlanks() {
    while (pos_ < t_.size() && IsBlank(t_[pos_])) ++pos_;
  }
  // At the end this gives the null character, which matches no operator, so the operator loops
  // stop there by themselves.
  QChar Peek() {
    SkipBlanks();
    return pos_ < t_.size() ? t_[pos_] : QChar();
  }
  QString Found() { return pos_ < t_.size() ? QStringLiteral("'%1'").arg(t_[pos_]) : QStringLiteral("end"); }
  void Expect(QChar c) {
    if (Peek() != c) throw TParseError{QStringLiteral("'%1' expected, but %2 found").arg(c, Found())};
    ++pos_;
  }

  std::unique_ptr<TEvaluator> Subexpr() {
    auto left = Term();
    // The sign stays for the next term to read: a-b is a + (-b).
    while (Peek() == u'+' || Peek() == u'-') left = MakeNode(Eexpr_type::e_add, std::move(left), Term());
    return left;
  }

  std::unique_ptr<TEvaluator> Term() {
    auto left = Factor();
    for (QChar c = Peek(); c == u'*' || c == u'/'; c = Peek()) {
      ++pos_;
      left = MakeNode(c == u'*' ? Eexpr_type::e_mul : Eexpr_type::e_div, std::move(left), Factor());
    }
    return left;
  }

  std::unique_ptr<TEvaluator> Factor() {
    auto left = Primary();
    while (Peek() == u'^') {
      ++pos_;
      left = MakeNode(Eexpr_type::e_pow, std::move(left), Primary());
    }
    return left;
  }

  std::unique_ptr<TEvaluator> Primary() {
    double sign = 1;
    for (QChar c = Peek(); c == u'+' || c == u'-'; c = Peek()) {
      if (c == u'-') sign = -sign;
      ++pos_;
    }
    if (pos_ >= t_.size()) throw TParseError{QStringLiteral("Expression expected, but end found")};

    // The number reader counts from 1 and pos_ from 0, hence the +1 here and the -1 below. An
    // unchanged position means that no number was read, which leaves the parenthesis and the name
    // to try. A prefix letter without digits is no number, so names may start with one.
    const TNumberAt number = ParseNumberAt(t_, pos_ + 1);
    if (number.pos > pos_ + 1) {
      pos_ = number.pos - 1;
      auto node = std::make_unique<TEvaluator>();
      node->value = number.value * sign;
      return node;
    }
    if (t_[pos_] == u'(') {
      ++pos_;
      if (Peek() == u')') throw TParseError{QStringLiteral("Expression expected but ')' found")};
      auto inner = Expression();
      Expect(u')');
      // The value is a factor in operator and identifier nodes and the number itself in an e_value
      // node, so the sign needs no node of its own: in -(2+3) the sum node gets -1 and yields -1 *
      // 5 = -5.
      inner->value *= sign;
      return inner;
    }
    return Identifier(sign);
  }

  std::unique_ptr<TEvaluator> Identifier(double sign) {
    const TIdentifierAt id = ReadIdentifierAt(t_, pos_ + 1);
    if (id.name.isEmpty()) throw TParseError{QStringLiteral("Expression expected")};
    const TIdent_Func* func = ev_.FindIdent(id.name);
    if (!func) throw TParseError{QStringLiteral("Undeclared identifier: '%1'").arg(id.name)};
    pos_ = id.pos - 1;

    auto node = MakeNode(Eexpr_type::e_ident, nullptr, nullptr);
    node->func = func;
    node->value = sign;
    const int count = func->ParamCount();
    if (count == 0) {
      if (Peek() == u'(') throw TParseError{QStringLiteral("Missing operator or semicolon")};
      return node;
    }
    const QString notEnough = QStringLiteral("Not enough actual parameters (%1)").arg(count);
    if (Peek() != u'(') throw TParseError{notEnough};
    ++pos_;
    // A call uses two levels, this one and the one Expression() takes; a parenthesis uses one.
    const TDepth depth(*this);
    node->param0 = Expression();
    if (count == 2) {
      if (Peek() != u',') throw TParseError{notEnough};
      ++pos_;
      node->param1 = Expression();
    }
    Expect(u')');
    return node;
  }

  const Texpression_evaluator& ev_;
  QStringView t_;
  qsizetype pos_ = 0;
  int depth_ = 0;
};

Texpression_evaluator::Texpression_evaluator() { AddBuiltins(); }
Texpression_evaluator::~Texpression_evaluator() = default;

void Texpression_evaluator::Clear(bool keep_builtin) {
  FRoot.reset();
  FIdents.clear();
  if (keep_builtin) AddBuiltins();
}

int Texpression_evaluator::AddIdent(const QString& name, std::unique_ptr<TIdent_Func> ident) {
  const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const auto at = std::lower_bound(FIdents.begin(), FIdents.end(), name, [cs](const auto& entry, const QString& n) {
    return entry.first.compare(n, cs) < 0;
  });
  if (at != FIdents.end() && at->first.compare(name, cs) == 0) {
    // A tree that names the old identifier would point at freed memory.
    FRoot.reset();
    at->second = std::move(ident);
    return static_cast<int>(at - FIdents.begin());
  }
  // Inserting moves the entries but not the identifiers they own, so func pointers in the tree
  // stay valid. Indexes answered earlier shift by one from this place on.
  const auto placed = FIdents.emplace(at, name, std::move(ident));
  return static_cast<int>(placed - FIdents.begin());
}

const TIdent_Func* Texpression_evaluator::FindIdent(const QString& name) const {
  const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (const auto& [n, f] : FIdents)
    if (n.compare(name, cs) == 0) return f.get();
  return nullptr;
}

bool Texpression_evaluator::parse(const QString& text) {
  FRoot.reset();
  FErrorText.clear();
  if (text.isEmpty()) return false;
  // The depth limit does not cover long chains: 1+1+1 nests one node deeper on the left for each
  // operator, and evalNode() recurses along them. The length limit keeps that to about 2,000
  // levels.
  if (text.size() > kMaxExpressionLength) {
    FErrorText = QStringLiteral("Expression longer than %1 characters").arg(kMaxExpressionLength);
    return false;
  }
  TParser parser(*this, text);
  try {
    auto root = parser.Expression();
    if (!parser.AtEnd()) {
      FErrorText = QStringLiteral("Invalid chars '%1' at the end of expression").arg(parser.Rest());
      return false;
    }
    FRoot = std::move(root);
    return true;
  } catch (const TParseError& e) {
    FErrorText = e.text;
    return false;
  }
}

double Texpression_evaluator::eval() {
  variables.fill(0);
  return FRoot ? evalNode(*FRoot) : kNaN;
}

double Texpression_evaluator::evalNode(const TEvaluator& n) {
  switch (n.expr_type) {
    case Eexpr_type::e_value: return n.value;
    // The function gets the node instead of computed arguments, so it can evaluate them through
    // evalNode() as often as it needs, as a loop must.
    case Eexpr_type::e_ident: return n.func->res(*this, n) * n.value;
    case Eexpr_type::e_pow: {
      // The left side goes into a local first because C++ leaves the operand order open, and
      // variables make it matter: st(0, 5) * ld(0) has to store before it loads. The operators
      // below do the same.
      const double a = evalNode(*n.param0);
      return n.value * std::pow(a, evalNode(*n.param1));
    }
    case Eexpr_type::e_mul: {
      const double a = evalNode(*n.param0);
      return n.value * a * evalNode(*n.param1);
    }
    case Eexpr_type::e_div: {
      const double a = evalNode(*n.param0);
      return n.value * (a / evalNode(*n.param1));
    }
    case Eexpr_type::e_add: {
      const double a = evalNode(*n.param0);
      return n.value * (a + evalNode(*n.param1));
    }
    case Eexpr_type::e_last:
      if (n.param0) evalNode(*n.param0);
      return n.value * evalNode(*n.param1);
  }
  return kNaN;
}

double EvaluateExpression(const QString& text) {
  Texpression_evaluator ev;
  return ev.parse(text) ? ev.eval() : kNaN;
}
