// The generator's sequence and seeding, the scramble, the trigonometry tables and fixed-point
// edges.
#include <cmath>

#include "core_fixture.h"
#include "engine/core/maths.h"

TEST(Random, StepsFromTheLoadTimeState)
{
    // The first outputs from these seeds, written out: any change to the step shows here.
    const uint32_t first[] = {0xC0132414u, 0xE54B298Eu, 0xD0107854u, 0xEEE6DB6Du, 0x40E6D5B0u};
    ruko_random_set_seeds(0xDEADBEEF, 0x01234567);
    // ruko_rand gives a signed int, and outputs such as 0xC0132414 have the top bit set, so the
    // cast compares bit patterns and not negative numbers.
    for (uint32_t want : first) EXPECT_EQ((uint32_t)ruko_rand(), want);
    // Setting the seeds again starts the sequence again.
    ruko_random_set_seeds(0xDEADBEEF, 0x01234567);
    EXPECT_EQ((uint32_t)ruko_rand(), 0xC0132414u);
}

TEST(Random, Seeding)
{
    // A zero seed is replaced by 0xDEADBEEF, and the high word is the low word xor 0xBEAD29BA:
    // 0xDEADBEEF ^ 0xBEAD29BA = 0x60009755. Seed 1 below follows the same rule without the
    // replacement.
    ruko_srand(0);
    uint32_t high, low;
    ruko_random_get_seeds(&high, &low);
    EXPECT_EQ(high, 0x60009755u);
    EXPECT_EQ(low, 0xDEADBEEFu);
    int first = ruko_rand();
    ruko_srand(0);
    EXPECT_EQ(ruko_rand(), first);

    ruko_srand(1);
    ruko_random_get_seeds(&high, &low);
    EXPECT_EQ(low, 1u);
    EXPECT_EQ(high, 1u ^ 0xBEAD29BAu);
    ruko_srand(-5);
    ruko_random_get_seeds(&high, &low);
    EXPECT_EQ(low, 0xFFFFFFFBu);
}

// Seeding with 77 before each check puts the generator back at the same point, so the next
// ruko_rand tells whether ruko_random used up a step: it still equals the first output after range
// 0 and differs after range 1.
TEST(Random, RangeZeroDoesNotStepAndRangeOneDoes)
{
    ruko_srand(77);
    int a = ruko_rand();
    ruko_srand(77);
    EXPECT_EQ(ruko_random(0), 0);
    EXPECT_EQ(ruko_rand(), a);

    ruko_srand(77);
    EXPECT_EQ(ruko_random(1), 0);
    EXPECT_NE(ruko_rand(), a);

    ruko_srand(77);
    uint32_t raw = (uint32_t)ruko_rand();
    ruko_srand(77);
    EXPECT_EQ((uint32_t)ruko_random(0xF0000000u), raw % 0xF0000000u); // modulo is unsigned
    for (int i = 0; i < 1000; i++) {
        int r = ruko_random(7);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 7);
    }
    ruko_srand(5);
    // The draw is 0 to 999, so the difference is -500 to 499. With an unsigned result, a draw
    // below 500 would wrap to a huge number and fail.
    EXPECT_LT(ruko_random(1000) - 500, 500); // signed, so offsets around zero work
}

TEST(Random, SaveAndRestoreReplayTheSequence)
{
    ruko_srand(1234);
    ruko_random_save();
    int a[3], b[3];
    // These draws move the generator on after the save, so the second three can match only if the
    // restore really puts the saved state back.
    for (int &v : a) v = ruko_rand();
    ruko_random_restore();
    for (int &v : b) v = ruko_rand();
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(a[2], b[2]);
}

TEST(Random, MangleIsAFixedFunction)
{
    EXPECT_EQ(ruko_mangle_int32(0), 1945140682);
    EXPECT_EQ(ruko_mangle_int32(1), -67212397);
    EXPECT_EQ(ruko_mangle_int32(12345), 174650132);
    EXPECT_EQ(ruko_mangle_int32(12345), ruko_mangle_int32(12345));
}

// cos_val covers a quarter turn in 4096 steps, scaled by 65536; atan_val covers ratios 0 to 1 in
// 2048 steps, as angles with 65536 to a full turn. Index 2048 is therefore 45 degrees in the first
// (46341) and ratio 1 in the second (65536 / 8 = 8192).
TEST(Tables, EntriesEqualTheRoundedFormulaAtEveryIndex)
{
    const double pi = 3.14159265358979323846;
    EXPECT_EQ(cos_val[0], 65536);
    EXPECT_EQ(cos_val[2048], 46341);
    EXPECT_EQ(cos_val[4095], 25);
    EXPECT_EQ(cos_val[4096], 0);
    EXPECT_EQ(atan_val[0], 0);
    EXPECT_EQ(atan_val[1], 5);
    EXPECT_EQ(atan_val[100], 509);
    EXPECT_EQ(atan_val[2047], 8189);
    EXPECT_EQ(atan_val[2048], 8192);
    // Adding 0.5 before floor rounds to the nearest integer. ASSERT stops at the first wrong index
    // instead of reporting thousands.
    for (int i = 0; i <= 4096; i++)
        ASSERT_EQ(cos_val[i], (int32_t)std::floor(65536.0 * std::cos(i * (pi / 2) / 4096) + 0.5))
            << i;
    for (int i = 0; i <= 2048; i++)
        ASSERT_EQ(atan_val[i],
                  (int32_t)std::floor(std::atan(i / 2048.0) * 65536.0 / (2 * pi) + 0.5))
            << i;
}

TEST(Trig, CosineAndSineAtTheQuarters)
{
    // A quarter turn of 0x4000 units spans 4096 table steps, 4 units each, so 0x2000 matches index
    // 8192 / 4 = 2048. Angles wrap: 0x10000 equals 0 and -0x4000 equals 0xC000.
    struct {
        int32_t angle, cos;
    } cases[] = {{0, 65536},
                 {1, 65536},
                 {2, cos_val[1]},
                 {0x4000, 0},
                 {0x8000, -65536},
                 {0xC000, 0},
                 {0x10000, 65536},
                 {-0x4000, 0},
                 {0x2000, cos_val[2048]},
                 {0x6000, -cos_val[2048]}};
    for (auto &c : cases) EXPECT_EQ(fcos(c.angle), c.cos) << c.angle;
    EXPECT_EQ(fsin(0x4000), -65536); // y points down: a quarter turn is up the screen
    EXPECT_EQ(fsin(0), 0);
    EXPECT_EQ(fsin(0xC000), 65536);
}

TEST(Fixed, MultiplyAndDivideEdges)
{
    // The product rounds down, not toward zero: -1 / 65536 becomes -1. The division further down
    // truncates instead, so fdiv(-1, 0x20000), which is -0.5 units, gives 0.
    EXPECT_EQ(fmul(-1, 1), -1);
    EXPECT_EQ(fmul(0x18000, 0x20000), 0x30000);
    EXPECT_EQ(fmul(0x7FFFFFFF, 0x10000), 0x7FFFFFFF);
    EXPECT_EQ(fmul_i(-0x10000, 0x8000), -0x8000);
    // Division by zero gives one fixed large positive value whatever the dividend's sign, even for
    // 0 / 0.
    for (int32_t x : {0, 1, -1, 0x7FFFFFFF, INT32_MIN}) EXPECT_EQ(fdiv(x, 0), 0x0FFFFFFF);
    EXPECT_EQ(fdiv(-1, 0x20000), 0);
    EXPECT_EQ(fdiv(-1, 2), -32768);
    EXPECT_EQ(fdiv(0x30000, 0x20000), 0x18000);
    EXPECT_EQ(fdiv(INT32_MIN, -1), 0); // the 64-bit quotient 2^47 truncated to 32 bits
}

TEST(Trig, ArctangentOfRatios)
{
    EXPECT_EQ(ftan(0), 0);
    EXPECT_EQ(ftan(0x10000), 0x2000);
    EXPECT_EQ(ftan(-0x10000), -0x2000);
    // Ratios above 1 lie outside the table and go through the reciprocal: for 2.0 the angle is a
    // quarter turn minus the arctangent of 1/2, at index 2048 / 2 = 1024.
    EXPECT_EQ(ftan(0x20000), 0x4000 - atan_val[1024]);
    EXPECT_EQ(ftan(0x7FFFFFFF), 0x4000);
    EXPECT_EQ(ftan(INT32_MIN), -0x4000);
}

TEST(Trig, AngleOfScreenVectors)
{
    // Angles run anticlockwise on a screen whose y points down. An x of size 511 counts as
    // vertical, so only the sign of y decides, and y = 0 counts as down; 512 is the first x that
    // gives a real ratio. In the last row the fixed-point ratio would need about 2^38, more than
    // 32 bits, and the answer must still be straight up.
    struct {
        int32_t x, y, angle;
    } cases[] = {
        {65536, 0, 0},
        {0, -65536, 0x4000},
        {-65536, 0, 0x8000},
        {0, 65536, 0xC000},
        {65536, 65536, 0xE000},
        {-65536, -65536, 0x6000},
        {65536, -65536, 0x2000},
        {511, 0, 0xC000},
        {-511, -5, 0x4000},
        {512, 0, 0},
        {512, -0x7FFFFFFF, 0x4000},
    };
    for (auto &c : cases) EXPECT_EQ(ftan2(c.x, c.y), c.angle) << c.x << "," << c.y;
}

TEST(Fixed, DistanceEstimate)
{
    // The small results fit the larger side plus half the smaller, rounded down: 4 + 1, 7 + 0 and
    // 7 + 3.
    EXPECT_EQ(fdist(3, -4), 5);
    EXPECT_EQ(fdist(0, -7), 7);
    EXPECT_EQ(fdist(-7, -7), 10);
    EXPECT_EQ(fdist(INT32_MIN, 0), INT32_MIN); // 2^31 does not fit; the 32-bit result wraps
}

TEST(Vectors, MatrixHelpersAgreeWithTheirInverse)
{
    float zero[3] = {0, 0, 0};
    // A zero vector has no length to divide by; its y becomes 1 instead.
    ruko_normalize(zero);
    EXPECT_FLOAT_EQ(zero[1], 1.0f);
    float m[12];
    // Three different angles and a non-zero position make a wrong order of steps in the inverse
    // show up in the round trip.
    float scale[3] = {2, 2, 2}, rot[3] = {0.3f, -1.1f, 2.0f}, pos[3] = {5, -3, 1};
    ruko_get_transformation_matrix(m, scale, rot, pos);
    float v[3] = {1.5f, -2, 0.25f}, out[3], back[3];
    ruko_apply_matrix(m, v, out);
    ruko_apply_matrix_inverse(m, out, back);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(back[i], v[i], 1e-4);
    float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3];
    ruko_cross_product(a, b, c);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
}
