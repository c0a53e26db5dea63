#pragma once
// Real roots of the polynomials that the ray equations of the curved shapes lead to.

// The highest order handled; the Sturm sequence of order 15 has 16 members.
constexpr int MAX_ORDER = 15;

// Real roots of c[0]*x^n + c[1]*x^(n-1) + ... + c[n] (n + 1 coefficients, highest power first),
// written to roots (room for n doubles) in no particular order; returns how many were written.
// A multiple root may come back once or several times.  sturm != 0 forces Sturm sequences for
// degrees three and four; epsilon > 0 lets a root near zero be dropped when the constant term is
// tiny against the linear one.  Roots found by Sturm sequences lie in [0, 1e7]; the closed forms
// may also return negative roots.  Orders above MAX_ORDER (after dropping negligible leading
// coefficients) give no roots.
int Solve_Polynomial(int n, const double* c, double* roots, int sturm, double epsilon);
