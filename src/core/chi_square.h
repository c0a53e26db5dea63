#pragma once
// The inverse chi-square distribution that sets the variance thresholds of focal blur and
// media sampling, with the gamma and normal functions it is built from.  All pure functions.

// x with Q(df, x) = y, Q the complemented chi-square distribution of df degrees of freedom.
// y outside [0, 1], df below 1 or not finite is a fatal error.
double chdtri(double df, double y);

// x with incomplete_gamma_complement(a, x) = y0.
double inverse_incomplete_gamma(double a, double y0);
// The regularised upper and lower incomplete gamma integrals.
double incomplete_gamma_complement(double a, double x);
double incomplete_gamma(double a, double x);
// ln |gamma(x)|.
double log_gamma(double x);
// x with Phi(x) = y, Phi the standard normal distribution.
double inverse_normal(double y0);

// Polynomial of degree n (n + 1 coefficients, highest power first) by Horner's rule.
double poly_eval(double x, const double* coef, int n);
// x^n + coef[0] x^(n-1) + ... + coef[n-1]: the leading 1 is implied.
double poly_eval_monic(double x, const double* coef, int n);
