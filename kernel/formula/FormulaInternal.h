#pragma once
// Pieces shared by the formula parser and the formula functions; not part of
// the kernel's interface.
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "FormulaLanguage.h"

namespace qsformula::detail {

struct FormulaError {
    QSSTATUS status;
    std::string message;
};
[[noreturn]] void Fail(QSSTATUS status, const std::string& message);

struct CallContext {
    const ProjectInfo& info;
    const std::string& name;
    int suffix;  // the evaluation number written after Diagonal/DiagonalAsRow; 0 when none
};

using FunctionImpl = Value (*)(const std::vector<Value>& args, const CallContext& ctx);
struct FunctionDef {
    const char* name;
    int minArgs;
    int maxArgs;
    bool takesSuffix;
    FunctionImpl impl;
};
// The functions in the order of FunctionNames().
const std::vector<FunctionDef>& Functions();
// The function a token names (case ignored); suffix receives a trailing
// evaluation number (0 when none). Null when the token is no function.
const FunctionDef* FindFunction(const std::string& token, int* suffix);

// The latest column of each row of a triangle of rows x cols (Diagonal's
// cells): the triangle's own staircase (rowLen, empty for none), else the
// project's when the rows match, else the full row.
std::vector<int> LatestColumns(int rows, int cols, const std::vector<int>& rowLen, const ProjectInfo& info);

// The shape that a and b combine to: a scalar goes with anything; equal
// shapes pair cell by cell; a triangle takes a column (one value per row) or
// a row (one value per column) across it; a column and a row make the
// triangle of every pairing. Anything else fails with kShapeMismatch.
// Returns the result (every cell blank) and how its cells find theirs.
struct BroadcastPlan {
    enum Mode { Same, ScalarA, ScalarB, Mixed } mode = Same;
};
Value PlanBroadcast(const Value& a, const Value& b, BroadcastPlan& plan);
// The same result without its cells (v and f empty).
Value PlanShape(const Value& a, const Value& b, BroadcastPlan& plan);

// Index into v of the cell that result cell (r, c) of a mixed broadcast reads.
inline std::size_t MixedIndex(const Value& v, int r, int c) {
    switch (v.type) {
        case kColumn: return v.Index(r, 0);
        case kRow: return v.Index(0, c);
        case kScalar: return 0;
        default: return v.Index(r, c);
    }
}

// Walks the cells of the combined shape: cell(out, index in out, index in a,
// index in b) fills each one.
template <class F>
Value Broadcast(const Value& a, const Value& b, F&& cell) {
    BroadcastPlan plan;
    Value out = PlanBroadcast(a, b, plan);
    const std::size_t n = out.v.size();
    switch (plan.mode) {
        case BroadcastPlan::Same:
            for (std::size_t i = 0; i < n; ++i) cell(out, i, i, i);
            break;
        case BroadcastPlan::ScalarA:
            for (std::size_t i = 0; i < n; ++i) cell(out, i, 0, i);
            break;
        case BroadcastPlan::ScalarB:
            for (std::size_t i = 0; i < n; ++i) cell(out, i, i, 0);
            break;
        case BroadcastPlan::Mixed:
            for (int r = 0; r < out.rows; ++r)
                for (int c = 0; c < out.cols; ++c) cell(out, out.Index(r, c), MixedIndex(a, r, c), MixedIndex(b, r, c));
            break;
    }
    return out;
}

// Broadcast into cells it may take over: an operand passed as a temporary
// (an rvalue) whose cells line up one for one with the result's lends them
// to the result, so no whole table is allocated and cleared for it. Each
// result cell reads its operands' cells before it is written, and
// cell(out, o, a, ia, b, ib) must write the cell whole (value and flag),
// reading the operands only through the references it is given.
inline bool LinesUpWith(const Value& v, const Value& shape) {
    return v.type == shape.type && v.rows == shape.rows && v.cols == shape.cols &&
           v.v.size() == static_cast<std::size_t>(shape.rows) * shape.cols && v.f.size() == v.v.size();
}

template <class A, class B, class F>
Value BroadcastOwned(A&& a, B&& b, F&& cell) {
    constexpr bool lendA = std::is_rvalue_reference_v<A&&> && !std::is_const_v<std::remove_reference_t<A>>;
    constexpr bool lendB = std::is_rvalue_reference_v<B&&> && !std::is_const_v<std::remove_reference_t<B>>;
    BroadcastPlan plan;
    Value out = PlanShape(a, b, plan);
    const std::size_t n = static_cast<std::size_t>(out.rows) * out.cols;
    const Value* pa = &a;
    const Value* pb = &b;
    bool lent = false;
    if constexpr (lendA) {
        if (LinesUpWith(a, out)) {
            out.v = std::move(a.v);
            out.f = std::move(a.f);
            pa = &out;
            lent = true;
        }
    }
    if constexpr (lendB) {
        if (!lent && LinesUpWith(b, out)) {
            out.v = std::move(b.v);
            out.f = std::move(b.f);
            pb = &out;
            lent = true;
        }
    }
    if (!lent) {
        out.v.assign(n, 0.0);
        out.f.assign(n, kBlank);
    }
    const Value& va = *pa;
    const Value& vb = *pb;
    switch (plan.mode) {
        case BroadcastPlan::Same:
            for (std::size_t i = 0; i < n; ++i) cell(out, i, va, i, vb, i);
            break;
        case BroadcastPlan::ScalarA:
            for (std::size_t i = 0; i < n; ++i) cell(out, i, va, 0, vb, i);
            break;
        case BroadcastPlan::ScalarB:
            for (std::size_t i = 0; i < n; ++i) cell(out, i, va, i, vb, 0);
            break;
        case BroadcastPlan::Mixed:
            // Indexed by the operands' shapes (kept when their cells are lent).
            for (int r = 0; r < out.rows; ++r)
                for (int c = 0; c < out.cols; ++c)
                    cell(out, out.Index(r, c), va, MixedIndex(a, r, c), vb, MixedIndex(b, r, c));
            break;
    }
    return out;
}

// Combine (below) on operands it may take over, cell for cell the same result.
template <class A, class B, class Op>
Value CombineOwned(A&& a, B&& b, Op op) {
    return BroadcastOwned(std::forward<A>(a), std::forward<B>(b),
                          [&](Value& out, std::size_t o, const Value& x, std::size_t ia, const Value& y, std::size_t ib) {
                              const std::uint8_t fa = x.f[ia], fb = y.f[ib];
                              double v = 0.0;
                              std::uint8_t f = kBlank;
                              if ((fa | fb) & kNotAvail) {
                                  f = kNotAvail;
                              } else if (fa & fb & kHasValue) {
                                  const double r = op(x.v[ia], y.v[ib]);
                                  if (std::isfinite(r)) {
                                      v = r;
                                      f = kHasValue;
                                  } else {
                                      f = kNotAvail;
                                  }
                              }
                              out.v[o] = v;
                              out.f[o] = f;
                          });
}

// Broadcast with the common cell rule: not available wins, then blank, else
// op of the two values (a result that is not finite is not available).
template <class Op>
Value Combine(const Value& a, const Value& b, Op op) {
    return Broadcast(a, b, [&](Value& out, std::size_t o, std::size_t ia, std::size_t ib) {
        const std::uint8_t fa = a.f[ia], fb = b.f[ib];
        if ((fa | fb) & kNotAvail) {
            out.f[o] = kNotAvail;
        } else if (fa & fb & kHasValue) {
            const double x = op(a.v[ia], b.v[ib]);
            if (std::isfinite(x)) {
                out.v[o] = x;
                out.f[o] = kHasValue;
            } else {
                out.f[o] = kNotAvail;
            }
        }
    });
}

// Applies op to every cell holding a value (in place on a temporary).
template <class Op>
Value Map(Value out, Op op) {
    for (std::size_t i = 0; i < out.v.size(); ++i) {
        if (!(out.f[i] & kHasValue)) continue;
        const double x = op(out.v[i]);
        if (std::isfinite(x)) {
            out.v[i] = x;
        } else {
            out.v[i] = 0.0;
            out.f[i] = kNotAvail;
        }
    }
    return out;
}

// Argument helpers.
double ScalarArg(const Value& v, const CallContext& ctx, int position);
int IntArg(const Value& v, const CallContext& ctx, int position);

}  // namespace qsformula::detail
