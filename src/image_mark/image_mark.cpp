// The mark by which wmrelease knows an image of this installer, host or DOS.
// Nothing refers to it, so it is marked to survive the linker's clean-up of
// unused sections; wmrelease spells it from parts and never carries it whole.
extern const char wm_image_mark[];
__attribute__((used, retain)) const char wm_image_mark[] = "WENDMOOR 3000 INSTALLER IMAGE";
