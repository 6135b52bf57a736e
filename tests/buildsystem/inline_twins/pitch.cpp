// The planted pair's other half: the same name and parameters, out of line, meaning another
// thing. A program holding both calls whichever the linker kept where a call was not inlined.
namespace planted {
int AccidentalCode(int alteration) { return alteration < 0 ? 2 : alteration > 0 ? 1 : 0; }
}  // namespace planted
