/*
 * Declares the functions whose results main.cpp checks, one per source.
 */
#pragma once

namespace guard {

int A();
int B();
int C();
int D();
int E();
int F();
int G();
int H();
int I();
int J();

}  // namespace guard
