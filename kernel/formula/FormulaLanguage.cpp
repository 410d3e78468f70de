/*
 * Compiles a formula, given as a stack of already resolved tokens, into a tree of shared read-only
 * nodes and evaluates that tree against a resolver that supplies each object's value and shape.
 * Compile lexes the tokens, parses them by recursive descent and records the object ids they
 * reference. Evaluate walks the tree, joining operands through the broadcast helpers and calling
 * each function's implementation. Every error is thrown through Fail as a FormulaError and turned
 * back into a status at each public entry point. The code can also detect subtrees that are
 * cellwise or column-local over one triangle shape and evaluate them only at chosen cells or
 * columns, which Diagonal uses so that it reads just the diagonal's cells.
 */
#include "FormulaLanguage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "FormulaInternal.h"

namespace qsformula {

const char* const kPlusMinusPercent = "\xB1%";

// ---- values ----------------------------------------------------------------

Value Value::Scalar(double x) {
    // Set stores x, or marks the cell not available when x is not finite, so Scalar(NaN) yields a
    // not-available scalar rather than one holding NaN.
    Value v;
    v.Set(0, 0, x);
    return v;
}

Value Value::BlankScalar() { return Value{}; }

// Negative sizes clamp to zero, so Make(type, 3, -1) gives a 3x0 table with no cells; every cell
// starts blank with value 0.
Value Value::Make(int type, int rows, int cols, int interval) {
    Value v;
    v.type = type;
    v.rows = std::max(rows, 0);
    v.cols = std::max(cols, 0);
    v.interval = interval;
    v.v.assign(static_cast<std::size_t>(v.rows) * v.cols, 0.0);
    v.f.assign(v.v.size(), kBlank);
    return v;
}

// Non-finite values never reach v: they become not available with value 0, so any cell without
// kHasValue holds 0.
void Value::Set(int r, int c, double x) {
    const std::size_t i = Index(r, c);
    if (std::isfinite(x)) {
        v[i] = x;
        f[i] = kHasValue;
    } else {
        v[i] = 0.0;
        f[i] = kNotAvail;
    }
}

// The value is reset to 0 along with the flag, which keeps the rule that a cell without a value
// holds 0.
void Value::SetBlank(int r, int c) {
    v[Index(r, c)] = 0.0;
    f[Index(r, c)] = kBlank;
}

void Value::SetNotAvail(int r, int c) {
    v[Index(r, c)] = 0.0;
    f[Index(r, c)] = kNotAvail;
}

namespace detail {

// Every public entry point below catches FormulaError and returns its status, so nothing thrown
// here leaves the formula kernel.
void Fail(QSSTATUS status, const std::string& message) { throw FormulaError{status, message}; }

namespace {
// Names shapes in error messages; any type other than the three listed is reported as a scalar.
const char* ShapeName(int type) {
    switch (type) {
        case kTriangle: return "triangle";
        case kRow: return "row";
        case kColumn: return "column";
        default: return "scalar";
    }
}

// Zero means the operand has no period length. Two nonzero lengths must agree, else the result
// takes whichever is nonzero: 12 with 0 gives 12, while 12 with 3 fails.
int CombinedInterval(const Value& a, const Value& b) {
    if (a.interval && b.interval && a.interval != b.interval)
        Fail(kShapeMismatch, "operands have development periods of different lengths");
    return a.interval ? a.interval : b.interval;
}

// For example "triangle 10x10", used in shape-mismatch messages.
std::string Dims(const Value& v) {
    return std::string(ShapeName(v.type)) + " " + std::to_string(v.rows) + "x" + std::to_string(v.cols);
}
}  // namespace

// Decides the result's shape, staircase, interval and plan mode without building any cells; the
// vectors are cleared so that PlanBroadcast or BroadcastOwned can fill or lend them afterwards.
Value PlanShape(const Value& a, const Value& b, BroadcastPlan& plan) {
    const int interval = CombinedInterval(a, b);
    Value out;
    out.v.clear();
    out.f.clear();
    out.interval = interval;
    auto shape = [&](int type, int rows, int cols) {
        out.type = type;
        out.rows = std::max(rows, 0);
        out.cols = std::max(cols, 0);
    };
    // A scalar takes the other operand's shape and staircase. A scalar added to a 5x1 column gives
    // a 5x1 column read with ScalarA, and two scalars pair their single cells with Same.
    if (a.type == kScalar || b.type == kScalar) {
        const Value& big = a.type == kScalar ? b : a;
        shape(big.type, big.rows, big.cols);
        out.rowLen = big.rowLen;
        plan.mode = a.type == kScalar ? (b.type == kScalar ? BroadcastPlan::Same : BroadcastPlan::ScalarA)
                                      : BroadcastPlan::ScalarB;
        return out;
    }
    // Equal types must have equal dimensions. When both carry a staircase, each row keeps the
    // shorter length, so {3,2} with {2,2} gives {2,2}; this assumes each staircase has one entry
    // per row. Otherwise whichever staircase exists is kept.
    if (a.type == b.type) {
        if (a.rows != b.rows || a.cols != b.cols) Fail(kShapeMismatch, "cannot combine " + Dims(a) + " with " + Dims(b));
        shape(a.type, a.rows, a.cols);
        if (!a.rowLen.empty() && !b.rowLen.empty()) {
            out.rowLen.resize(a.rows);
            for (int r = 0; r < a.rows; ++r) out.rowLen[r] = std::min(a.rowLen[r], b.rowLen[r]);
        } else {
            out.rowLen = a.rowLen.empty() ? b.rowLen : a.rowLen;
        }
        plan.mode = BroadcastPlan::Same;
        return out;
    }
    // Triangle with a vector, or a column with a row: the result is a triangle.
    plan.mode = BroadcastPlan::Mixed;
    // A column must have the triangle's row count and a row must have its column count; the
    // triangle's staircase passes to the result.
    const bool aTri = a.type == kTriangle, bTri = b.type == kTriangle;
    if (aTri || bTri) {
        const Value& t = aTri ? a : b;
        const Value& vec = aTri ? b : a;
        if ((vec.type == kColumn && vec.rows != t.rows) || (vec.type == kRow && vec.cols != t.cols))
            Fail(kShapeMismatch, "cannot combine " + Dims(a) + " with " + Dims(b));
        shape(kTriangle, t.rows, t.cols);
        out.rowLen = t.rowLen;
    } else {
        // A column of 4 with a row of 6 gives a 4x6 triangle with no staircase; MixedIndex then
        // pairs row r of the column with column c of the row.
        const Value& col = a.type == kColumn ? a : b;
        const Value& row = a.type == kRow ? a : b;
        shape(kTriangle, col.rows, row.cols);
    }
    return out;
}

// Gives the planned shape n = rows*cols cells, each blank with value 0, ready for Broadcast to
// write into.
Value PlanBroadcast(const Value& a, const Value& b, BroadcastPlan& plan) {
    Value out = PlanShape(a, b, plan);
    out.v.assign(static_cast<std::size_t>(out.rows) * out.cols, 0.0);
    out.f.assign(out.v.size(), kBlank);
    return out;
}

// A non-scalar argument fails and names its 1-based position; a blank or not-available scalar
// comes back as NaN, leaving the caller to decide.
double ScalarArg(const Value& v, const CallContext& ctx, int position) {
    if (v.type != kScalar) Fail(kBadArguments, ctx.name + ": argument " + std::to_string(position) + " must be a number");
    return (v.f[0] & kHasValue) ? v.v[0] : std::nan("");
}

// NaN from a blank argument fails here along with magnitudes above one million; lround rounds
// halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int IntArg(const Value& v, const CallContext& ctx, int position) {
    const double x = ScalarArg(v, ctx, position);
    if (!std::isfinite(x) || std::fabs(x) > 1e6)
        Fail(kBadArguments, ctx.name + ": argument " + std::to_string(position) + " must be a whole number");
    return static_cast<int>(std::lround(x));
}

}  // namespace detail

// ---- parsing -----------------------------------------------------------------

using detail::Fail;
using detail::FormulaError;

// Nodes are shared as shared_ptr to const and never changed after parsing. Number uses number, Ref
// uses id, Binary uses op and two kids, Negate one kid, and Call uses fn, name, suffix and its
// argument kids.
struct Formula::Node {
    enum Kind { Number, Ref, Negate, Binary, Call } kind = Number;
    double number = 0.0;
    QSID id = 0;
    char op = 0;  // + - * / ^ and 'p' for plus-or-minus-percent
    const detail::FunctionDef* fn = nullptr;
    std::string name;
    int suffix = 0;
    std::vector<std::shared_ptr<const Node>> kids;
};

namespace {

// Each token keeps its trimmed text for error messages; the other fields hold its meaning
// according to kind.
struct Token {
    enum Kind { Number, Ref, Op, LParen, RParen, Comma, Func } kind = Number;
    double number = 0.0;
    QSID id = 0;
    char op = 0;
    const detail::FunctionDef* fn = nullptr;
    int suffix = 0;
    std::string text;
};

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// The first character must be a digit or '.', so signs stay operators and names never parse as
// numbers. The whole text must be consumed and the result finite: "1.5e" stops at 'e' and fails,
// and "1e999" overflows to infinity and fails.
bool ParseNumber(const std::string& s, double& out) {
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.')) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// Accepts "DO" in any case, then an optional '-' and at least one digit. Values go through a
// 32-bit unsigned pattern, so -1 and 4294967295 give the same id, while digit strings too long for
// strtoll saturate and fail the range test.
bool ParseRef(const std::string& s, QSID& id) {
    if (s.size() < 3 || (s[0] != 'D' && s[0] != 'd') || (s[1] != 'O' && s[1] != 'o')) return false;
    const std::string digits = s.substr(2);
    std::size_t i = digits[0] == '-' ? 1 : 0;
    if (i >= digits.size()) return false;
    for (std::size_t k = i; k < digits.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(digits[k]))) return false;
    const long long x = std::strtoll(digits.c_str(), nullptr, 10);
    // Wide ids of older projects are stored as their unsigned value.
    if (x < -2147483648LL || x > 4294967295LL) return false;
    id = static_cast<QSID>(static_cast<std::uint32_t>(x));
    return true;
}

// Blank tokens are dropped after trimming. Each remaining token is tried in a fixed order: merged
// exponent, punctuation, operators, number, object reference, then function. So text that parses
// as a number is never looked up as a function, and anything unmatched fails with kUnknownToken.
std::vector<Token> Lex(const CStringStack& stack) {
    std::vector<std::string> texts;
    for (const auto& t : stack.Tokens()) {
        std::string s = Trim(t);
        if (!s.empty()) texts.push_back(std::move(s));
    }
    std::vector<Token> out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string s = texts[i];
        Token tok;
        tok.text = s;
        // A number written with an exponent reaches us split at its sign
        // ("1.5e" "+" "07") because the tokenizer breaks at operator characters.
        if (s.size() >= 2 && (s.back() == 'e' || s.back() == 'E') && i + 2 < texts.size() &&
            (texts[i + 1] == "+" || texts[i + 1] == "-")) {
            double x;
            const std::string merged = s + texts[i + 1] + texts[i + 2];
            // When the merged text does not parse, as with "Abe" "+" "3", nothing is merged and
            // the three tokens are lexed one by one.
            if (ParseNumber(merged, x)) {
                tok.kind = Token::Number;
                tok.number = x;
                tok.text = merged;
                out.push_back(tok);
                // Skips the sign and the exponent digits already folded into this number.
                i += 2;
                continue;
            }
        }
        if (s == "(") {
            tok.kind = Token::LParen;
        } else if (s == ")") {
            tok.kind = Token::RParen;
        } else if (s == ",") {
            tok.kind = Token::Comma;
        } else if (s == "+" || s == "-" || s == "*" || s == "/" || s == "^") {
            tok.kind = Token::Op;
            tok.op = s[0];
        } else if (s == kPlusMinusPercent || s == "\xC2\xB1%") {
            tok.kind = Token::Op;
            tok.op = 'p';
        } else if (ParseNumber(s, tok.number)) {
            tok.kind = Token::Number;
        } else if (ParseRef(s, tok.id)) {
            tok.kind = Token::Ref;
        } else if ((tok.fn = detail::FindFunction(s, &tok.suffix))) {
            tok.kind = Token::Func;
        } else {
            Fail(kUnknownToken, "\"" + s + "\" is no number, operator, function or object");
        }
        out.push_back(tok);
    }
    return out;
}

using NodePtr = std::shared_ptr<const Formula::Node>;

// The grammar runs from Expr (additive) through Term, Unary and Power to Primary; m_pos is the
// next unread token. Parentheses, function arguments and chains of signs all recurse through Expr
// or Unary, so guarding those two bounds the recursion depth.
class Parser {
public:
    explicit Parser(std::vector<Token> toks) : m_t(std::move(toks)) {}

    // The whole token list must be consumed: "1 2" parses 1 and then fails with unexpected "2".
    NodePtr Parse() {
        if (m_t.empty()) Fail(kEmptyFormula, "the formula is empty");
        NodePtr n = Expr();
        if (m_pos != m_t.size()) Fail(kSyntax, "unexpected \"" + m_t[m_pos].text + "\"");
        return n;
    }

private:
    static constexpr int kMaxDepth = 200;

    const Token* Peek() const { return m_pos < m_t.size() ? &m_t[m_pos] : nullptr; }
    bool PeekOp(char op) const { return Peek() && Peek()->kind == Token::Op && Peek()->op == op; }
    bool PeekKind(Token::Kind k) const { return Peek() && Peek()->kind == k; }

    // Counts the nesting on entry and undoes it in the destructor, which also runs while a Fail
    // unwinds the stack.
    struct DepthGuard {
        int& d;
        explicit DepthGuard(int& depth) : d(depth) {
            if (++d > kMaxDepth) Fail(kTooDeep, "the formula is nested too deeply");
        }
        ~DepthGuard() { --d; }
    };

    static NodePtr MakeBinary(char op, NodePtr l, NodePtr r) {
        auto n = std::make_shared<Formula::Node>();
        n->kind = Formula::Node::Binary;
        n->op = op;
        n->kids = {std::move(l), std::move(r)};
        return n;
    }

    // additive: term (('+' | '-' | '±%') term)*
    NodePtr Expr() {
        DepthGuard g(m_depth);
        NodePtr left = Term();
        // The loop makes the operators left-associative, so 1-2-3 is (1-2)-3. The percent operator
        // has the same precedence as + and -, so 100 ±% 10*2 is 100 ±% 20, giving 120.
        while (PeekOp('+') || PeekOp('-') || PeekOp('p')) {
            const char op = m_t[m_pos++].op;
            left = MakeBinary(op, left, Term());
        }
        return left;
    }

    // term: unary (('*' | '/') unary)*
    NodePtr Term() {
        NodePtr left = Unary();
        // Left-associative: 8/4/2 is (8/4)/2 = 1. Because each operand comes from Unary, 2*-3
        // parses.
        while (PeekOp('*') || PeekOp('/')) {
            const char op = m_t[m_pos++].op;
            left = MakeBinary(op, left, Unary());
        }
        return left;
    }

    // unary: ('-' | '+') unary | power. A power binds tighter: -2^2 is -4.
    NodePtr Unary() {
        DepthGuard g(m_depth);
        // Signs may repeat: "--3" is 3, and a leading '+' adds no node at all.
        if (PeekOp('-') || PeekOp('+')) {
            const char op = m_t[m_pos++].op;
            NodePtr operand = Unary();
            if (op == '+') return operand;
            auto n = std::make_shared<Formula::Node>();
            n->kind = Formula::Node::Negate;
            n->kids = {std::move(operand)};
            return n;
        }
        return Power();
    }

    // power: primary ('^' unary)?  (right-associative; 2^-1 is allowed)
    NodePtr Power() {
        NodePtr base = Primary();
        // The exponent is parsed by Unary, which reaches Power again, so 2^3^2 is 2^(3^2) = 512.
        if (PeekOp('^')) {
            ++m_pos;
            return MakeBinary('^', base, Unary());
        }
        return base;
    }

    NodePtr Primary() {
        // The token is consumed before the switch; t stays valid because m_t never changes during
        // parsing.
        const Token* t = Peek();
        if (!t) Fail(kSyntax, "the formula ends where an operand is expected");
        ++m_pos;
        auto n = std::make_shared<Formula::Node>();
        switch (t->kind) {
            case Token::Number:
                n->kind = Formula::Node::Number;
                n->number = t->number;
                return n;
            case Token::Ref:
                n->kind = Formula::Node::Ref;
                n->id = t->id;
                return n;
            // Parentheses add no node; the inner tree is returned as it is.
            case Token::LParen: {
                NodePtr inner = Expr();
                if (!PeekKind(Token::RParen)) Fail(kSyntax, "a closing parenthesis is missing");
                ++m_pos;
                return inner;
            }
            case Token::Func: {
                n->kind = Formula::Node::Call;
                n->fn = t->fn;
                n->name = t->fn->name;
                n->suffix = t->suffix;
                // A function name without a parenthesis, or with an empty "()", is a call with no
                // arguments; either way the count is checked against the function's minimum and
                // maximum below.
                if (PeekKind(Token::LParen)) {
                    ++m_pos;
                    if (PeekKind(Token::RParen)) {
                        ++m_pos;
                    } else {
                        for (;;) {
                            n->kids.push_back(Expr());
                            if (PeekKind(Token::Comma)) {
                                ++m_pos;
                                continue;
                            }
                            if (PeekKind(Token::RParen)) {
                                ++m_pos;
                                break;
                            }
                            // A trailing comma, as in "f(1,)", never gets here: the following Expr
                            // fails at ")" with unexpected ")".
                            Fail(kSyntax, n->name + ": a comma or closing parenthesis is missing");
                        }
                    }
                }
                const int argc = static_cast<int>(n->kids.size());
                // For a function taking exactly 2 arguments given 3, the message reads "<name>
                // takes 2 arguments, not 3"; a range is written "1 to 3".
                if (argc < t->fn->minArgs || argc > t->fn->maxArgs)
                    Fail(kBadArguments, n->name + " takes " + std::to_string(t->fn->minArgs) +
                                            (t->fn->minArgs == t->fn->maxArgs
                                                 ? ""
                                                 : " to " + std::to_string(t->fn->maxArgs)) +
                                            " arguments, not " + std::to_string(argc));
                return n;
            }
            // An operator, comma or closing parenthesis where an operand is due ends up here:
            // "(*2)" fails with unexpected "*".
            default:
                Fail(kSyntax, "unexpected \"" + t->text + "\"");
        }
    }

    std::vector<Token> m_t;
    std::size_t m_pos = 0;
    int m_depth = 0;
};

// Walks the tree in pre-order and keeps each id once, in the order it first appears.
void CollectRefs(const Formula::Node& n, std::vector<QSID>& ids) {
    if (n.kind == Formula::Node::Ref && std::find(ids.begin(), ids.end(), n.id) == ids.end()) ids.push_back(n.id);
    for (const auto& k : n.kids) CollectRefs(*k, ids);
}

// Division by zero returns this NaN, so CombineOwned's finiteness test turns that cell into not
// available.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The operands are temporaries of the evaluation: one of them lends its cells to the result.
Value BinaryOp(char op, Value&& a, Value&& b) {
    using detail::CombineOwned;
    // Both operands are temporaries, so CombineOwned may hand a's cells, or else b's, to the
    // result. A negative base raised to a fractional power gives NaN and so a not-available cell.
    switch (op) {
        case '+': return CombineOwned(std::move(a), std::move(b), [](double x, double y) { return x + y; });
        case '-': return CombineOwned(std::move(a), std::move(b), [](double x, double y) { return x - y; });
        case '*': return CombineOwned(std::move(a), std::move(b), [](double x, double y) { return x * y; });
        case '/': return CombineOwned(std::move(a), std::move(b), [](double x, double y) { return y == 0.0 ? kNaN : x / y; });
        case '^': return CombineOwned(std::move(a), std::move(b), [](double x, double y) { return std::pow(x, y); });
        // Only op 'p' reaches here: x*(1+y/100), so 200 ±% 5 gives 210.
        default: return CombineOwned(std::move(a), std::move(b), [](double x, double y) { return x * (1.0 + y / 100.0); });
    }
}

// Functions whose result cell depends only on the same cell of each argument.
bool CellwiseCall(const Formula::Node& n) {
    const std::string& f = n.name;
    // These functions are treated as combining each cell with the same cell of their arguments;
    // Sum qualifies only when it has at least two arguments.
    return f == "Abs" || f == "Sqrt" || f == "Invert" || (f == "Sum" && n.kids.size() >= 2);
}

// True when the subtree is cellwise over triangles of one shape (common,
// set by the first triangle met) and scalars.
bool ColumnLocalCall(const Formula::Node& n) {
    // These two names are accepted only when CellwiseNode runs with columnLocal set.
    return n.name == "AdjAvgCaseLoss" || n.name == "AdjAvgCaseALAE";
}

// A subtree passes when each leaf is a number, a scalar object, or a triangle of the one common
// shape, and each call is cellwise (or column-local in that mode). Unknown objects, rows, columns
// and depths beyond 400 fail quietly with false. A subtree of scalars alone passes with haveCommon
// still false, so callers also test that flag.
bool CellwiseNode(const Formula::Node& n, const IFormulaResolver& resolver, Shape& common, bool& haveCommon,
                  int depth, bool columnLocal = false) {
    if (depth > 400) return false;
    switch (n.kind) {
        case Formula::Node::Number:
            return true;
        case Formula::Node::Ref: {
            Shape s;
            if (!resolver.ResolveShape(n.id, s)) return false;
            if (s.type == kScalar) return true;
            if (s.type != kTriangle) return false;
            if (!haveCommon) {
                common = s;
                haveCommon = true;
                return true;
            }
            return s == common;
        }
        case Formula::Node::Call:
            // Accepted calls fall through so their arguments are checked like the operands of
            // operators.
            if (!CellwiseCall(n) && !(columnLocal && ColumnLocalCall(n))) return false;
            [[fallthrough]];
        case Formula::Node::Negate:
        case Formula::Node::Binary:
            for (const auto& k : n.kids)
                if (!CellwiseNode(*k, resolver, common, haveCommon, depth + 1, columnLocal)) return false;
            return true;
    }
    return false;
}

Value Eval(const Formula::Node& n, const IFormulaResolver& resolver, int depth);

// A cellwise subtree at the given cells: each triangle read as the column of
// those cells, so every operation runs on exactly the cells it would combine
// in the whole triangle.
Value EvalCells(const Formula::Node& n, const IFormulaResolver& resolver, const std::vector<std::pair<int, int>>& cells,
                int depth) {
    // Scalar objects are still resolved whole, so they broadcast against the column built from the
    // chosen cells. Function implementations receive these columns instead of triangles, which is
    // why only cellwise functions qualify.
    if (depth > 400) Fail(kTooDeep, "the formula is nested too deeply");
    switch (n.kind) {
        case Formula::Node::Number:
            return Value::Scalar(n.number);
        case Formula::Node::Ref: {
            Shape s;
            if (!resolver.ResolveShape(n.id, s)) Fail(kUnknownObject, "object " + std::to_string(n.id) + " does not exist");
            Value v;
            const bool ok = s.type == kScalar ? resolver.Resolve(n.id, v) : resolver.ResolveCells(n.id, cells, v);
            if (!ok) Fail(kUnknownObject, "object " + std::to_string(n.id) + " does not exist");
            return v;
        }
        case Formula::Node::Negate:
            // Map leaves blank and not-available cells as they are, so negation changes only cells
            // holding a value.
            return detail::Map(EvalCells(*n.kids[0], resolver, cells, depth + 1), [](double x) { return -x; });
        case Formula::Node::Binary: {
            Value a = EvalCells(*n.kids[0], resolver, cells, depth + 1);
            Value b = EvalCells(*n.kids[1], resolver, cells, depth + 1);
            return BinaryOp(n.op, std::move(a), std::move(b));
        }
        case Formula::Node::Call: {
            std::vector<Value> args;
            args.reserve(n.kids.size());
            for (const auto& k : n.kids) args.push_back(EvalCells(*k, resolver, cells, depth + 1));
            const detail::CallContext ctx{resolver.Info(), n.name, n.suffix};
            return n.fn->impl(args, ctx);
        }
    }
    return Value{};
}

// A column-local subtree on some columns: each triangle read as the
// triangle of those columns.
Value EvalColumns(const Formula::Node& n, const IFormulaResolver& resolver, const std::vector<int>& cols, int depth) {
    // Same walk as EvalCells, except each triangle comes from ResolveColumns as the triangle
    // restricted to cols, and column-local functions run on those narrower triangles.
    if (depth > 400) Fail(kTooDeep, "the formula is nested too deeply");
    switch (n.kind) {
        case Formula::Node::Number:
            return Value::Scalar(n.number);
        case Formula::Node::Ref: {
            Shape s;
            if (!resolver.ResolveShape(n.id, s)) Fail(kUnknownObject, "object " + std::to_string(n.id) + " does not exist");
            Value v;
            const bool ok = s.type == kScalar ? resolver.Resolve(n.id, v) : resolver.ResolveColumns(n.id, cols, v);
            if (!ok) Fail(kUnknownObject, "object " + std::to_string(n.id) + " does not exist");
            return v;
        }
        case Formula::Node::Negate:
            return detail::Map(EvalColumns(*n.kids[0], resolver, cols, depth + 1), [](double x) { return -x; });
        case Formula::Node::Binary: {
            Value a = EvalColumns(*n.kids[0], resolver, cols, depth + 1);
            Value b = EvalColumns(*n.kids[1], resolver, cols, depth + 1);
            return BinaryOp(n.op, std::move(a), std::move(b));
        }
        case Formula::Node::Call: {
            std::vector<Value> args;
            args.reserve(n.kids.size());
            for (const auto& k : n.kids) args.push_back(EvalColumns(*k, resolver, cols, depth + 1));
            const detail::CallContext ctx{resolver.Info(), n.name, n.suffix};
            return n.fn->impl(args, ctx);
        }
    }
    return Value{};
}

// Diagonal of a cellwise expression: only the diagonal's cells are
// evaluated. Null (not handled) when the argument is not cellwise.
bool DiagonalOfCells(const Formula::Node& n, const IFormulaResolver& resolver, int depth, Value& out) {
    // Returns false, leaving Eval to evaluate the argument in full, unless there is exactly one
    // argument that is cellwise over at least one triangle.
    if (n.kids.size() != 1) return false;
    Shape shape;
    bool have = false;
    if (!CellwiseNode(*n.kids[0], resolver, shape, have, depth + 1) || !have) return false;
    // A suffix of 0 or 1 means the latest column; each higher number steps one column back. With
    // the latest column 5 and suffix 3, the cell is taken from column 3.
    const int back = std::max(n.suffix, 1) - 1;
    const std::vector<int> last = detail::LatestColumns(shape.rows, shape.cols, shape.rowLen, resolver.Info());
    std::vector<std::pair<int, int>> cells;
    std::vector<int> rowOf;
    // Rows whose stepped-back column falls outside the triangle get no cell; rowOf records the
    // triangle row of each cell kept.
    for (int r = 0; r < shape.rows; ++r) {
        const int c = last[r] - back;
        if (c >= 0 && c < shape.cols) {
            cells.emplace_back(r, c);
            rowOf.push_back(r);
        }
    }
    // The result has one entry per triangle row, and only rows listed in rowOf are written below.
    out = Value::MakeColumn(shape.rows);
    if (cells.empty()) return true;
    const Value v = EvalCells(*n.kids[0], resolver, cells, depth + 1);
    // If the subtree evaluated to a scalar, that single cell is copied to every diagonal row.
    const bool column = v.type != kScalar;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::size_t from = column ? i : 0;
        out.v[out.Index(rowOf[i], 0)] = v.v[from];
        out.f[out.Index(rowOf[i], 0)] = v.f[from];
    }
    return true;
}

Value Eval(const Formula::Node& n, const IFormulaResolver& resolver, int depth) {
    // Evaluates whole values bottom-up; the left operand is evaluated before the right, so an
    // error in the left is reported first.
    if (depth > 400) Fail(kTooDeep, "the formula is nested too deeply");
    switch (n.kind) {
        case Formula::Node::Number:
            return Value::Scalar(n.number);
        case Formula::Node::Ref: {
            Value v;
            if (!resolver.Resolve(n.id, v)) Fail(kUnknownObject, "object " + std::to_string(n.id) + " does not exist");
            return v;
        }
        case Formula::Node::Negate:
            return detail::Map(Eval(*n.kids[0], resolver, depth + 1), [](double x) { return -x; });
        case Formula::Node::Binary: {
            Value a = Eval(*n.kids[0], resolver, depth + 1);
            Value b = Eval(*n.kids[1], resolver, depth + 1);
            return BinaryOp(n.op, std::move(a), std::move(b));
        }
        case Formula::Node::Call: {
            // The diagonal of a table or of arithmetic on tables reads only
            // the diagonal's cells.
            Value diagonal;
            // The cell-by-cell path is tried first; when it declines, the arguments are evaluated
            // whole as for any other call.
            if (n.name == "Diagonal" && DiagonalOfCells(n, resolver, depth, diagonal)) return diagonal;
            std::vector<Value> args;
            args.reserve(n.kids.size());
            for (const auto& k : n.kids) args.push_back(Eval(*k, resolver, depth + 1));
            const detail::CallContext ctx{resolver.Info(), n.name, n.suffix};
            return n.fn->impl(args, ctx);
        }
    }
    return Value{};
}

}  // namespace

Formula::Formula() = default;
Formula::~Formula() = default;
Formula::Formula(const Formula&) = default;
Formula& Formula::operator=(const Formula&) = default;

QSSTATUS Formula::Compile(const CStringStack& resolved, std::string* error) {
    // Cleared first, so a failed compile leaves an empty formula and a later Evaluate returns
    // kEmptyFormula.
    m_root.reset();
    m_deps.clear();
    try {
        NodePtr root = Parser(Lex(resolved)).Parse();
        std::vector<QSID> deps;
        CollectRefs(*root, deps);
        // The tree and its dependencies are stored only after both parsing and collection succeed.
        m_root = std::move(root);
        m_deps = std::move(deps);
        return qsk::kOk;
    } catch (const FormulaError& e) {
        if (error) *error = e.message;
        return e.status;
    }
}

QSSTATUS Formula::Evaluate(const IFormulaResolver& resolver, Value& out, std::string* error) const {
    if (!m_root) {
        if (error) *error = "the formula is empty";
        return kEmptyFormula;
    }
    try {
        // out is assigned only after Eval returns, so it keeps its old content when evaluation
        // fails.
        out = Eval(*m_root, resolver, 0);
        return qsk::kOk;
    } catch (const FormulaError& e) {
        if (error) *error = e.message;
        return e.status;
    }
}

bool Formula::IsCellwise(const IFormulaResolver& resolver, Shape& shape) const {
    bool have = false;
    // Needs at least one triangle in the formula; shape then holds that triangle's shape, though
    // it may also be written when the answer is false.
    return m_root && CellwiseNode(*m_root, resolver, shape, have, 0) && have;
}

QSSTATUS Formula::EvaluateCells(const IFormulaResolver& resolver, const std::vector<std::pair<int, int>>& cells,
                                Value& out) const {
    // Reports only a status; unlike Evaluate, it gives no error text.
    if (!m_root) return kEmptyFormula;
    try {
        out = EvalCells(*m_root, resolver, cells, 0);
        return qsk::kOk;
    } catch (const FormulaError& e) {
        return e.status;
    }
}

bool Formula::IsColumnLocal(const IFormulaResolver& resolver, Shape& shape) const {
    bool have = false;
    // Same test as IsCellwise, but also accepting the column-local functions.
    return m_root && CellwiseNode(*m_root, resolver, shape, have, 0, true) && have;
}

QSSTATUS Formula::EvaluateColumns(const IFormulaResolver& resolver, const std::vector<int>& cols, Value& out) const {
    if (!m_root) return kEmptyFormula;
    try {
        out = EvalColumns(*m_root, resolver, cols, 0);
        return qsk::kOk;
    } catch (const FormulaError& e) {
        return e.status;
    }
}

bool Formula::IsDiagonalOfColumnLocal(const IFormulaResolver& resolver) const {
    // True only for a root Diagonal call with one argument that is column-local but not cellwise.
    // A cellwise argument, or one of scalars alone, returns false here, since Evaluate reads a
    // cellwise diagonal directly.
    if (!m_root || m_root->kind != Node::Call || m_root->name != "Diagonal" || m_root->kids.size() != 1) return false;
    Shape shape;
    bool have = false;
    if (CellwiseNode(*m_root->kids[0], resolver, shape, have, 1)) return false;  // cellwise: read directly
    have = false;
    return CellwiseNode(*m_root->kids[0], resolver, shape, have, 1, true) && have;
}

QSSTATUS Formula::EvaluateDiagonalAtColumns(const IFormulaResolver& resolver, const std::vector<int>& cols,
                                            std::vector<int>& rows, Value& out) const {
    // rows collects, in increasing order, the triangle rows whose diagonal cell lies in one of
    // cols; out gets one entry per such row.
    rows.clear();
    Shape shape;
    bool have = false;
    if (!m_root || m_root->kids.size() != 1 ||
        !CellwiseNode(*m_root->kids[0], resolver, shape, have, 1, true) || !have)
        return kBadArguments;
    const int back = std::max(m_root->suffix, 1) - 1;
    const std::vector<int> last = detail::LatestColumns(shape.rows, shape.cols, shape.rowLen, resolver.Info());
    // position maps a triangle column to its index in cols. Out-of-range entries are skipped, and
    // a repeated column keeps its last index.
    std::vector<int> position(static_cast<std::size_t>(shape.cols), -1);
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i] >= 0 && cols[i] < shape.cols) position[static_cast<std::size_t>(cols[i])] = static_cast<int>(i);
    for (int r = 0; r < shape.rows; ++r) {
        const int c = last[r] - back;
        if (c >= 0 && c < shape.cols && position[static_cast<std::size_t>(c)] >= 0) rows.push_back(r);
    }
    out = Value::MakeColumn(static_cast<int>(rows.size()));
    if (rows.empty()) return qsk::kOk;
    try {
        const Value t = EvalColumns(*m_root->kids[0], resolver, cols, 1);
        // The evaluated triangle must keep every row and have one column per entry of cols, or the
        // reads below would miss.
        if (t.type != kTriangle || t.rows != shape.rows || t.cols != static_cast<int>(cols.size())) return kShapeMismatch;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = rows[i];
            // With cols {4,7}, a latest column of 7 and no suffix, row r reads cell (r, 1) of the
            // narrowed triangle.
            const std::size_t from = t.Index(r, position[static_cast<std::size_t>(last[r] - back)]);
            out.v[i] = t.v[from];
            out.f[i] = t.f[from];
        }
        return qsk::kOk;
    } catch (const FormulaError& e) {
        return e.status;
    }
}

// Compiles and evaluates once; result is written only when both steps succeed.
QSSTATUS Test(const CStringStack& resolved, const IFormulaResolver& resolver, Value* result, std::string* error) {
    Formula f;
    QSSTATUS st = f.Compile(resolved, error);
    if (st) return st;
    Value v;
    st = f.Evaluate(resolver, v, error);
    if (!st && result) *result = std::move(v);
    return st;
}

// Scans the raw tokens without parsing, so it works on formulas that fail to compile; ids come in
// the order they first appear.
std::vector<QSID> Dependencies(const CStringStack& resolved) {
    std::vector<QSID> ids;
    for (const auto& t : resolved.Tokens()) {
        QSID id;
        if (ParseRef(Trim(t), id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return ids;
}

const std::vector<std::string>& FunctionNames() {
    // Built once on first use; the static's initialization is thread-safe under C++11.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& f : detail::Functions()) n.push_back(f.name);
        return n;
    }();
    return names;
}

bool IsFunctionName(const std::string& token) {
    // The token is trimmed first, and any evaluation number FindFunction reads from it is
    // discarded.
    int suffix = 0;
    return detail::FindFunction(Trim(token), &suffix) != nullptr;
}

}  // namespace qsformula
