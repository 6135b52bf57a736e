// Names a unit keeps to itself are no twins of an inline function of the same name.
namespace planted {
namespace {
int AccidentalCode(int a) { return a * 3; }
}  // namespace
static int ToolCount() { return 5; }
int QuietCount(int extra) { return ToolCount() + AccidentalCode(extra); }
}  // namespace planted
