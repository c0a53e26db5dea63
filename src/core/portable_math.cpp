// Deterministic transcendental functions; see portable_math.h for why they exist.
//
// Method.  Each function reduces its argument with exact steps to a small interval, evaluates
// a truncated Taylor series there, and carries the leading terms as double-double values
// (an unevaluated sum hi + lo), so the only sizeable error is the final rounding to double.
// Double-double products use Dekker's splitting, never a fused multiply-add, and the whole
// project is compiled with -ffp-contract=off so the compiler does not form one either.
// The constants and tables were computed at development time by
// tools/gen_portable_math_tables.py from their definitions.
#include "core/portable_math.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kmath {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint64_t SIGN_BIT = 0x8000000000000000ull;
constexpr uint64_t MANTISSA_BITS = 0x000fffffffffffffull;

// ---- constants (tools/gen_portable_math_tables.py) ----
constexpr double PIO2_HI = 0x1.921fb54442d18p+0, PIO2_LO = 0x1.1a62633145c07p-54;
constexpr double PI_HI = 0x1.921fb54442d18p+1, PI_LO = 0x1.1a62633145c07p-53;
constexpr double PIO4_HI = 0x1.921fb54442d18p-1;
constexpr double THREEPIO4_HI = 0x1.2d97c7f3321d2p+1;
// pi/2 in parts of 33, 33 and 53 bits: k * PIO2_1 and k * PIO2_2 are exact for k < 2^20.
constexpr double PIO2_1 = 0x1.921fb54400000p+0, PIO2_2 = 0x1.0b4611a600000p-34,
                 PIO2_3 = 0x1.3198a2e037073p-69;
constexpr double TWO_OVER_PI = 0x1.45f306dc9c883p-1;
// ln 2 with a 42-bit leading part: k * LN2_HI is exact for |k| < 2048.
constexpr double LN2_HI = 0x1.62e42fefa3800p-1, LN2_LO = 0x1.ef35793c76730p-45;
constexpr double LN2_DD_HI = 0x1.62e42fefa39efp-1, LN2_DD_LO = 0x1.abc9e3b39803fp-56;
constexpr double INV_LN2_HI = 0x1.71547652b82fep+0, INV_LN2_LO = 0x1.777d0ffda0d24p-56;
constexpr double INV_LN10_HI = 0x1.bcb7b1526e50ep-2, INV_LN10_LO = 0x1.95355baaafad3p-57;
constexpr double SQRT2 = 0x1.6a09e667f3bcdp+0;
constexpr double HALF_LN2 = 0x1.62e42fefa39efp-2;

// Bits of 2/pi, 32 at a time from the binary point on (enough for any double argument).
constexpr uint32_t TWO_OVER_PI_BITS[42] = {
    0xa2f9836eu, 0x4e441529u, 0xfc2757d1u, 0xf534ddc0u, 0xdb629599u, 0x3c439041u,
    0xfe5163abu, 0xdebbc561u, 0xb7246e3au, 0x424dd2e0u, 0x06492eeau, 0x09d1921cu,
    0xfe1deb1cu, 0xb129a73eu, 0xe88235f5u, 0x2ebb4484u, 0xe99c7026u, 0xb45f7e41u,
    0x3991d639u, 0x835339f4u, 0x9c845f8bu, 0xbdf9283bu, 0x1ff897ffu, 0xde05980fu,
    0xef2f118bu, 0x5a0a6d1fu, 0x6d367ecfu, 0x27cb09b7u, 0x4f463f66u, 0x9e5fea2du,
    0x7527bac7u, 0xebe5f17bu, 0x3d0739f7u, 0x8a5292eau, 0x6bfb5fb1u, 0x1f8d5d08u,
    0x56033046u, 0xfc7b6babu, 0xf0cfbc20u, 0x9af4361du, 0xa9e39161u, 0x5ee61b08u,
};

struct DD_Entry {
  double hi, lo;
};

// For j = 91..181: r = the double nearest 128/j, and -log(r) as a double-double.
struct Log_Entry {
  double r, t_hi, t_lo;
};
constexpr int LOG_TABLE_FIRST = 91;
constexpr Log_Entry LOG_TABLE[91] = {
    {0x1.6816816816817p+0, -0x1.5d5bddf595f31p-2, -0x1.d5f75b9a23ae4p-59},
    {0x1.642c8590b2164p+0, -0x1.522ae0738a3d7p-2, -0x1.3840b263acb43p-56},
    {0x1.6058160581606p+0, -0x1.4718dc271c41cp-2, -0x1.d8fb4c14c56eep-56},
    {0x1.5c9882b931057p+0, -0x1.3c25277333183p-2, -0x1.152d81af5713ap-56},
    {0x1.58ed2308158edp+0, -0x1.314f1e1d35ce3p-2, -0x1.22966f61a3c23p-56},
    {0x1.5555555555555p+0, -0x1.269621134db91p-2, -0x1.e0efadd9db02ap-56},
    {0x1.51d07eae2f815p+0, -0x1.1bf99635a6b95p-2, 0x1.e9575c2124912p-56},
    {0x1.4e5e0a72f0539p+0, -0x1.1178e8227e47ap-2, -0x1.b8ce2d07f1cb7p-56},
    {0x1.4afd6a052bf5bp+0, -0x1.07138604d5864p-2, 0x1.24e912b16ec8bp-60},
    {0x1.47ae147ae147bp+0, -0x1.f991c6cb3b37ap-3, -0x1.ecca0cdf30143p-58},
    {0x1.446f86562d9fbp+0, -0x1.e530effe71013p-3, 0x1.f7627ef82f3f0p-57},
    {0x1.4141414141414p+0, -0x1.d1037f2655e7bp-3, 0x1.3f3adb7b71cbcp-58},
    {0x1.3e22cbce4a902p+0, -0x1.bd087383bd8aap-3, 0x1.1165504ad749ep-59},
    {0x1.3b13b13b13b14p+0, -0x1.a93ed3c8ad9e5p-3, -0x1.bcafa9de97202p-57},
    {0x1.3813813813814p+0, -0x1.95a5adcf70182p-3, -0x1.8a16283fdbd1cp-57},
    {0x1.3521cfb2b78c1p+0, -0x1.823c16551a3c0p-3, -0x1.6dcd318f4187ep-57},
    {0x1.323e34a2b10bfp+0, -0x1.6f0128b756ab9p-3, 0x1.37967087859b9p-59},
    {0x1.2f684bda12f68p+0, -0x1.5bf406b543db0p-3, 0x1.1f5b44c0df7f7p-61},
    {0x1.2c9fb4d812ca0p+0, -0x1.4913d8333b563p-3, 0x1.0d5604930f137p-58},
    {0x1.29e4129e4129ep+0, -0x1.365fcb0159014p-3, -0x1.bea08d2dca256p-57},
    {0x1.27350b8812735p+0, -0x1.23d712a49c201p-3, -0x1.51c7e9efae297p-57},
    {0x1.2492492492492p+0, -0x1.1178e8227e47ap-3, 0x1.0e63a5f01c693p-58},
    {0x1.21fb78121fb78p+0, -0x1.fe89139dbd565p-4, 0x1.ac9f4215f9394p-58},
    {0x1.1f7047dc11f70p+0, -0x1.da7276384469ep-4, -0x1.401fa71733017p-58},
    {0x1.1cf06ada2811dp+0, -0x1.b6ac88dad5b1dp-4, 0x1.002bf768e52d0p-58},
    {0x1.1a7b9611a7b96p+0, -0x1.9335e5d594988p-4, 0x1.478a85704ccb7p-58},
    {0x1.1811811811812p+0, -0x1.700d30aeac0e8p-4, -0x1.a36a677b4c8b2p-59},
    {0x1.15b1e5f75270dp+0, -0x1.4d3115d207eacp-4, -0x1.da7d0b1e10b2fp-60},
    {0x1.135c81135c811p+0, -0x1.2aa04a44717a1p-4, -0x1.aea2c72d05c08p-58},
    {0x1.1111111111111p+0, -0x1.08598b59e3a06p-4, 0x1.dd7009902bf32p-58},
    {0x1.0ecf56be69c90p+0, -0x1.ccb73cdddb2d0p-5, 0x1.e48fb0500efd5p-59},
    {0x1.0c9714fbcda3bp+0, -0x1.894aa149fb34bp-5, 0x1.2ba0b44cfaee5p-59},
    {0x1.0a6810a6810a7p+0, -0x1.466aed42de3f9p-5, 0x1.9badefe942718p-60},
    {0x1.0842108421084p+0, -0x1.0415d89e74440p-5, -0x1.c05cf1d753621p-59},
    {0x1.0624dd2f1a9fcp+0, -0x1.8492528c8cac5p-6, 0x1.d192d0619fa68p-60},
    {0x1.0410410410410p+0, -0x1.0205658935837p-6, -0x1.27c8e8416e717p-60},
    {0x1.0204081020408p+0, -0x1.010157588de69p-7, -0x1.46662d417cecep-62},
    {0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0},
    {0x1.fc07f01fc07f0p-1, 0x1.fe02a6b106799p-8, -0x1.e44b7e3711e7fp-67},
    {0x1.f81f81f81f820p-1, 0x1.fc0a8b0fc03c4p-7, -0x1.83092c5964281p-62},
    {0x1.f44659e4a4271p-1, 0x1.7b91b07d5b126p-6, -0x1.6d80ab38e9430p-62},
    {0x1.f07c1f07c1f08p-1, 0x1.f829b0e7832f8p-6, 0x1.33e3f04f1ef25p-60},
    {0x1.ecc07b301ecc0p-1, 0x1.39e87b9febd68p-5, -0x1.5bfa937f551b7p-59},
    {0x1.e9131abf0b767p-1, 0x1.77458f632dcffp-5, 0x1.8d3ca87b92968p-63},
    {0x1.e573ac901e574p-1, 0x1.b42dd711971b9p-5, 0x1.0a34531f67db5p-59},
    {0x1.e1e1e1e1e1e1ep-1, 0x1.f0a30c01162a8p-5, 0x1.85f325c5bbacdp-59},
    {0x1.de5d6e3f8868ap-1, 0x1.16536eea37ae3p-4, 0x1.2189705cf74cap-58},
    {0x1.dae6076b981dbp-1, 0x1.341d7961bd1d0p-4, -0x1.3599f227becbbp-58},
    {0x1.d77b654b82c34p-1, 0x1.51b073f06183cp-4, -0x1.5b61c65e5741ap-58},
    {0x1.d41d41d41d41dp-1, 0x1.6f0d28ae56b4ep-4, -0x1.20db323097324p-59},
    {0x1.d0cb58f6ec074p-1, 0x1.8c345d6319b23p-4, -0x1.294d2f5668495p-58},
    {0x1.cd85689039b0bp-1, 0x1.a926d3a4ad562p-4, -0x1.d7a16eab1e2adp-59},
    {0x1.ca4b3055ee191p-1, 0x1.c5e548f5bc743p-4, 0x1.2eb0bf7c0b0d9p-59},
    {0x1.c71c71c71c71cp-1, 0x1.e27076e2af2eap-4, -0x1.61578001e015ap-60},
    {0x1.c3f8f01c3f8f0p-1, 0x1.fec9131dbeabcp-4, -0x1.5746b9981b36cp-58},
    {0x1.c0e070381c0e0p-1, 0x1.0d77e7cd08e5bp-3, 0x1.9a5dc5e9030adp-57},
    {0x1.bdd2b899406f7p-1, 0x1.1b72ad52f67a2p-3, -0x1.fbe7ee5c69946p-57},
    {0x1.bacf914c1bad0p-1, 0x1.29552f81ff521p-3, 0x1.301771c407dc0p-57},
    {0x1.b7d6c3dda338bp-1, 0x1.371fc201e8f75p-3, 0x1.e6cb62af18a02p-62},
    {0x1.b4e81b4e81b4fp-1, 0x1.44d2b6ccb7d1cp-3, 0x1.7d3d950f87e23p-59},
    {0x1.b2036406c80d9p-1, 0x1.526e5e3a1b438p-3, -0x1.546ff8a470d3ap-57},
    {0x1.af286bca1af28p-1, 0x1.5ff3070a793d6p-3, -0x1.bc60efafc6f6cp-58},
    {0x1.ac5701ac5701bp-1, 0x1.6d60fe719d21bp-3, 0x1.d551d97132e87p-57},
    {0x1.a98ef606a63bep-1, 0x1.7ab890210d907p-3, -0x1.1072534a57e7dp-57},
    {0x1.a6d01a6d01a6dp-1, 0x1.87fa06520c911p-3, -0x1.9f7fdbfa08d9ap-57},
    {0x1.a41a41a41a41ap-1, 0x1.9525a9cf456b6p-3, -0x1.26fb3e2b1d1dap-57},
    {0x1.a16d3f97a4b02p-1, 0x1.a23bc1fe2b561p-3, 0x1.24dc46c1ea664p-57},
    {0x1.9ec8e951033d9p-1, 0x1.af3c94e80bff3p-3, 0x1.a3398064df33ep-57},
    {0x1.9c2d14ee4a102p-1, 0x1.bc286742d8cd4p-3, 0x1.cfce744870f57p-58},
    {0x1.999999999999ap-1, 0x1.c8ff7c79a9a20p-3, -0x1.4f689f8434011p-57},
    {0x1.970e4f80cb872p-1, 0x1.d5c216b4fbb94p-3, -0x1.a37794d03657dp-58},
    {0x1.948b0fcd6e9e0p-1, 0x1.e27076e2af2e8p-3, -0x1.61578001e015ep-59},
    {0x1.920fb49d0e229p-1, 0x1.ef0adcbdc5935p-3, 0x1.e8637950dc20dp-57},
    {0x1.8f9c18f9c18fap-1, 0x1.fb9186d5e3e29p-3, 0x1.355519b0de535p-57},
    {0x1.8d3018d3018d3p-1, 0x1.0402594b4d041p-2, -0x1.08ec217a5022dp-57},
    {0x1.8acb90f6bf3aap-1, 0x1.0a324e27390e2p-2, 0x1.bdcfde8061c03p-56},
    {0x1.886e5f0abb04ap-1, 0x1.1058bf9ae4ad4p-2, 0x1.3f415699663ecp-63},
    {0x1.8618618618618p-1, 0x1.1675cababa60fp-2, 0x1.ce63eab883727p-61},
    {0x1.83c977ab2beddp-1, 0x1.1c898c16999fbp-2, 0x1.9f1a39d500e3cp-56},
    {0x1.8181818181818p-1, 0x1.22941fbcf7966p-2, -0x1.dbd7ac258a2bdp-58},
    {0x1.7f405fd017f40p-1, 0x1.2895a13de86a4p-2, 0x1.7ad24c13f040fp-56},
    {0x1.7d05f417d05f4p-1, 0x1.2e8e2bae11d31p-2, -0x1.1e99b72bd7bf2p-57},
    {0x1.7ad2208e0ecc3p-1, 0x1.347dd9a987d56p-2, -0x1.16ea62c048cfbp-56},
    {0x1.78a4c8178a4c8p-1, 0x1.3a64c556945eap-2, 0x1.cbcd735d03424p-60},
    {0x1.767dce434a9b1p-1, 0x1.404308686a7e4p-2, -0x1.f79f6c1059cdbp-57},
    {0x1.745d1745d1746p-1, 0x1.4618bc21c5ec2p-2, -0x1.7a42642661c62p-61},
    {0x1.724287f46debcp-1, 0x1.4be5f957778a1p-2, -0x1.4b366b609027ap-58},
    {0x1.702e05c0b8170p-1, 0x1.51aad872df82ep-2, -0x1.d8db0a7cc1543p-56},
    {0x1.6e1f76b4337c7p-1, 0x1.5767717455a6cp-2, -0x1.fb2a49af933e8p-57},
    {0x1.6c16c16c16c17p-1, 0x1.5d1bdbf5809cap-2, -0x1.7dc9c7c23801fp-56},
    {0x1.6a13cd1537290p-1, 0x1.62c82f2b9c796p-2, -0x1.090a0dd59fe35p-58},
};

// atan(j/16) for j = 0..16 as double-doubles.
constexpr DD_Entry ATAN_TABLE[17] = {
    {0x0.0p+0, 0x0.0p+0},
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60},
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56},
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56},
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};

// exp: x = (64 k + j) ln2/64 + r.  ln2/64 with a 36-bit leading part, so that n * LN2_64_HI is
// exact for |n| < 2^17, and 2^(j/64) for j = 0..63 as double-doubles.
constexpr double INV_LN2_64 = 0x1.71547652b82fep+6;
constexpr double LN2_64_HI = 0x1.62e42fefa0000p-7, LN2_64_LO = 0x1.cf79abc9e3b3ap-46;
constexpr DD_Entry EXP2_TABLE[64] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.1429aaea92de0p+0, -0x1.32fbf9af1369ep-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.486a2b5c13cd0p+0, 0x1.3c1a3b69062f0p-56},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.97d829fde4e50p+0, -0x1.d185b7c1b85d1p-54},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6b0p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
    {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},
};
// 1/3!, 1/4!, 1/5!, 1/6!: e^r - 1 - r - r^2/2 for |r| <= ln2/128.
constexpr double EXP_SMALL[4] = {
    0x1.5555555555555p-3, 0x1.5555555555555p-5, 0x1.1111111111111p-7, 0x1.6c16c16c16c17p-10,
};

// 1/3!, 1/4!, ..., 1/14!: e^r = 1 + r + r^2/2 + r^3 * (EXP_Q[0] + r EXP_Q[1] + ...).
constexpr double EXP_Q[12] = {
    0x1.5555555555555p-3, 0x1.5555555555555p-5, 0x1.1111111111111p-7, 0x1.6c16c16c16c17p-10,
    0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-16, 0x1.71de3a556c734p-19, 0x1.27e4fb7789f5cp-22,
    0x1.ae64567f544e4p-26, 0x1.1eed8eff8d898p-29, 0x1.6124613a86d09p-33, 0x1.93974a8c07c9dp-37,
};
// -1/3!, 1/5!, ..., -1/19!: sin r = r + r^3 * (SIN_C[0] + r^2 SIN_C[1] + ...).
constexpr double SIN_C[9] = {
    -0x1.5555555555555p-3, 0x1.1111111111111p-7, -0x1.a01a01a01a01ap-13, 0x1.71de3a556c734p-19,
    -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33, -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49,
    -0x1.2f49b46814157p-57,
};
// The low parts of SIN_C[0] and COS_C[0], whose rounding would show in the result.
constexpr double SIN_C0_LO = -0x1.5555555555555p-57, COS_C0_LO = 0x1.5555555555555p-59;
// 1/4!, -1/6!, ..., 1/20!: cos r = 1 - r^2/2 + r^4 * (COS_C[0] + r^2 COS_C[1] + ...).
constexpr double COS_C[9] = {
    0x1.5555555555555p-5, -0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-16, -0x1.27e4fb7789f5cp-22,
    0x1.1eed8eff8d898p-29, -0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-45, -0x1.6827863b97d97p-53,
    0x1.e542ba4020225p-62,
};
// -1/3, 1/5, ..., 1/13: atan t = t + t^3 * (ATAN_C[0] + t^2 ATAN_C[1] + ...).
constexpr double ATAN_C[6] = {
    -0x1.5555555555555p-2, 0x1.999999999999ap-3, -0x1.2492492492492p-3,
    0x1.c71c71c71c71cp-4, -0x1.745d1745d1746p-4, 0x1.3b13b13b13b14p-4,
};
// 1/3, -1/4, ..., 1/11: log(1+f) = f - f^2/2 + f^3 * (LOG1P_C[0] + f LOG1P_C[1] + ...).
constexpr double LOG1P_C[9] = {
    0x1.5555555555555p-2, -0x1.0000000000000p-2, 0x1.999999999999ap-3,
    -0x1.5555555555555p-3, 0x1.2492492492492p-3, -0x1.0000000000000p-3,
    0x1.c71c71c71c71cp-4, -0x1.999999999999ap-4, 0x1.745d1745d1746p-4,
};
// Starting guess for the cube root of a in [1, 8): within 3.7 %.
constexpr double CBRT_G0 = 0x1.9a076d9f71b1fp-1, CBRT_G1 = 0x1.fc316a0f596f7p-3,
                 CBRT_G2 = -0x1.a206f33519a62p-7;

// ---- bits ----
inline uint64_t to_bits(double x) { return std::bit_cast<uint64_t>(x); }
inline double from_bits(uint64_t b) { return std::bit_cast<double>(b); }
inline bool is_nan(double x) { return x != x; }
inline bool sign_of(double x) { return (to_bits(x) & SIGN_BIT) != 0; }
inline double abs_of(double x) { return from_bits(to_bits(x) & ~SIGN_BIT); }
inline double negate_if(bool negative, double x) { return negative ? -x : x; }

// 2^k for -1022 <= k <= 1023.
inline double pow2(int k) { return from_bits(static_cast<uint64_t>(k + 1023) << 52); }

// x * 2^k for x of moderate size: exact unless the result overflows or is subnormal, and
// then rounded once.
inline double scale2(double x, int k) {
  if (k > 1023) {
    x *= 0x1p1023;
    k -= 1023;
    if (k > 1023) {
      x *= 0x1p1023;
      k -= 1023;
      if (k > 1023) k = 1023;
    }
    return x * pow2(k);
  }
  if (k < -1022) {
    // An exact step that keeps x normal, then the one rounding step.
    if (k < -2022) k = -2022;
    return (x * pow2(k + 1000)) * 0x1p-1000;
  }
  return x * pow2(k);
}

// (hi + lo) * 2^k rounded once, for hi + lo in [0.9, 2): when the result is subnormal,
// rounding hi + lo first and then scaling would round twice.  Below 2^-1021 the spacing of
// doubles is 2^-1074, subnormal or not.
inline double scale2_dd(double hi, double lo, int k) {
  if (k > -1022) return scale2(hi + lo, k);
  double y = scale2(hi, k);
  // What the rounding of hi left over, exactly, plus lo; past half an ulp of the result
  // (2^-1075 here, 2^(-1075 - k) in units of m) it moves y one ulp.
  double rest = (hi - scale2(y, -k)) + lo;
  double half = pow2(-1075 - k);
  if (rest > half) y += 0x1p-1074;
  else if (rest < -half) y -= 0x1p-1074;
  return y;
}

// For positive finite nonzero x: returns m in [1, 2) with x = m * 2^e.
double split_exponent(double x, int& e) {
  uint64_t b = to_bits(x);
  int field = static_cast<int>(b >> 52) & 0x7ff;
  int adjust = 0;
  if (field == 0) {  // subnormal: normalise exactly first
    b = to_bits(x * 0x1p54);
    field = static_cast<int>(b >> 52) & 0x7ff;
    adjust = -54;
  }
  e = field - 1023 + adjust;
  return from_bits((b & MANTISSA_BITS) | (static_cast<uint64_t>(1023) << 52));
}

// Nearest integer, halves away from zero, for |v| < 2^30.
inline double round_nearest(double v) {
  return static_cast<double>(static_cast<int32_t>(v < 0.0 ? v - 0.5 : v + 0.5));
}

// ---- double-double arithmetic ----
struct DD {
  double hi, lo;
};
inline DD neg(DD a) { return {-a.hi, -a.lo}; }
// a + b exactly as hi + lo.
inline DD two_sum(double a, double b) {
  double s = a + b;
  double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
// a + b exactly, for |a| >= |b| (or a == 0).
inline DD fast_two_sum(double a, double b) {
  double s = a + b;
  return {s, b - (s - a)};
}
// Dekker's split of a into two 26-bit halves; |a| < 2^995.
inline void split(double a, double& high, double& low) {
  double c = 134217729.0 * a;
  high = c - (c - a);
  low = a - high;
}
// a * b exactly as hi + lo (barring underflow).
inline DD two_prod(double a, double b) {
  double p = a * b;
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}
inline DD dd_add(DD a, DD b) {
  DD s = two_sum(a.hi, b.hi);
  DD t = two_sum(a.lo, b.lo);
  s.lo += t.hi;
  s = fast_two_sum(s.hi, s.lo);
  s.lo += t.lo;
  return fast_two_sum(s.hi, s.lo);
}
inline DD dd_sub(DD a, DD b) { return dd_add(a, neg(b)); }
inline DD dd_add_d(DD a, double b) {
  DD s = two_sum(a.hi, b);
  s.lo += a.lo;
  return fast_two_sum(s.hi, s.lo);
}
inline DD dd_mul(DD a, DD b) {
  DD p = two_prod(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return fast_two_sum(p.hi, p.lo);
}
inline DD dd_mul_d(DD a, double b) {
  DD p = two_prod(a.hi, b);
  p.lo += a.lo * b;
  return fast_two_sum(p.hi, p.lo);
}
inline DD dd_div(DD a, DD b) {
  double q = a.hi / b.hi;
  DD p = two_prod(q, b.hi);
  double r = ((((a.hi - p.hi) - p.lo) + a.lo) - q * b.lo) / b.hi;
  return fast_two_sum(q, r);
}
inline DD dd_sqrt(DD a) {
  if (a.hi <= 0.0) return {0.0, 0.0};
  double s = std::sqrt(a.hi);
  DD p = two_prod(s, s);
  double r = (((a.hi - p.hi) - p.lo) + a.lo) / (2.0 * s);
  return fast_two_sum(s, r);
}
inline double round_dd(DD a) { return a.hi + a.lo; }

constexpr DD PIO2_DD = {PIO2_HI, PIO2_LO};
constexpr DD PI_DD = {PI_HI, PI_LO};
constexpr DD LN2_DD = {LN2_DD_HI, LN2_DD_LO};

// One step of Estrin's scheme on n values: pairs t[i] + p t[i + 1], the odd one carried,
// then the same on those with p^2.  The sizes are known when compiling, so every step is
// unrolled and the values stay in registers.
template <size_t n>
inline double estrin(const std::array<double, n>& t, double p) {
  if constexpr (n == 1) {
    return t[0];
  } else {
    std::array<double, (n + 1) / 2> u;
#pragma GCC unroll 16
    for (size_t i = 0; i + 1 < n; i += 2) u[i / 2] = t[i] + t[i + 1] * p;
    if constexpr ((n & 1) != 0) u[n / 2] = t[n - 1];
    return estrin(u, p * p);
  }
}

// c[first] + x c[first + 1] + ... + x^(N - 1 - first) c[N - 1], by Estrin's scheme: pairs
// c[i] + x c[i + 1], then pairs of those with x^2, and so on.  The order of the operations is
// fixed by the code, so every build rounds the same; the shallow dependency chain is faster
// than Horner's rule.
template <int first = 0, int N>
inline double poly(const double (&c)[N], double x) {
  std::array<double, N - first> t;
#pragma GCC unroll 16
  for (int i = first; i < N; ++i) t[static_cast<size_t>(i - first)] = c[i];
  return estrin(t, x);
}

// ---- exponential ----

// e^(xh + xl) = (hi + lo) * 2^k with hi + lo in [0.99, 2); needs |xh| < 1100.
// xh = n ln2/64 + r with |r| <= ln2/128, n = 64 k + j; the subtraction of n * LN2_64_HI is
// exact (Sterbenz), and e^x = 2^k 2^(j/64) e^r.
inline DD exp_core(double xh, double xl, int& k) {
  double nd = round_nearest(xh * INV_LN2_64);
  int n = static_cast<int>(nd);
  int j = n & 63;
  k = (n - j) / 64;
  DD r = two_sum(xh - nd * LN2_64_HI, xl - nd * LN2_64_LO);
  double rh = r.hi;
  // u = e^r - 1 = rh + ulo
  double ulo = r.lo * (1.0 + rh) + (rh * rh) * (0.5 + rh * poly(EXP_SMALL, rh));
  const DD_Entry& t = EXP2_TABLE[j];
  DD a = two_prod(t.hi, rh);
  DD s = two_sum(t.hi, a.hi);
  double lo = s.lo + a.lo + t.lo * (1.0 + rh) + t.hi * ulo;
  return fast_two_sum(s.hi, lo);
}

// e^x - 1 for |x| <= 45, as a double-double.
DD expm1_dd(double x) {
  if (abs_of(x) < HALF_LN2) {
    DD sq = two_prod(x, x);
    DD s = two_sum(x, 0.5 * sq.hi);
    double lo = s.lo + 0.5 * sq.lo + (x * sq.hi) * poly(EXP_Q, x);
    return fast_two_sum(s.hi, lo);
  }
  int k;
  DD m = exp_core(x, 0.0, k);
  double scale = pow2(k);
  return dd_add_d({m.hi * scale, m.lo * scale}, -1.0);
}

// e^x for |x| <= 45 as a double-double.
DD exp_dd(double x) {
  int k;
  DD m = exp_core(x, 0.0, k);
  double scale = pow2(k);
  return {m.hi * scale, m.lo * scale};
}

// ---- logarithm ----

// For x = xh + xl > 0 (xh finite, nonzero): log(x) = e ln2 + (returned part), where
// x = 2^e m, m in [sqrt(1/2), sqrt(2)], m = (1 + f) / r with r from the table, so that
// |f| < 0.0056 and f = m r - 1 is computed exactly.
DD log_part(double xh, double xl, int& e) {
  double m = split_exponent(xh, e);
  if (m > SQRT2) {
    m *= 0.5;
    e += 1;
  }
  double ml = xl == 0.0 ? 0.0 : scale2(xl, -e);
  int j = static_cast<int>(m * 128.0 + 0.5);
  const Log_Entry& t = LOG_TABLE[j - LOG_TABLE_FIRST];
  DD p = two_prod(m, t.r);
  DD f = two_sum(p.hi - 1.0, p.lo);
  if (ml != 0.0) f = two_sum(f.hi, f.lo + ml * t.r);
  double fh = f.hi;
  double tail = (fh * fh * fh) * poly(LOG1P_C, fh);
  DD sq = two_prod(fh, fh);
  DD u = two_sum(fh, -0.5 * sq.hi);
  double ulo = u.lo + (f.lo - (0.5 * sq.lo + fh * f.lo)) + tail;
  DD s = two_sum(t.t_hi, u.hi);
  return fast_two_sum(s.hi, s.lo + t.t_lo + ulo);
}

// log(xh + xl) as a double-double, for xh positive and finite.
DD log_dd(double xh, double xl) {
  int e;
  DD p = log_part(xh, xl, e);
  double ed = e;
  DD s = two_sum(ed * LN2_HI, p.hi);
  return fast_two_sum(s.hi, s.lo + ed * LN2_LO + p.lo);
}

// ---- trigonometric ----

// sin and cos of rh + rl for |rh| <= pi/4 (a little more is fine).
DD sin_kernel(double rh, double rl) {
  // The r^3/6 term is carried in double-double too: it reaches 8 % of the result.
  DD sq = two_prod(rh, rh);
  double z = sq.hi;
  DD cube = two_prod(rh, z);
  cube.lo += rh * sq.lo;
  DD t = two_prod(cube.hi, SIN_C[0]);
  t.lo += cube.lo * SIN_C[0] + cube.hi * SIN_C0_LO;
  double rest = (cube.hi * z) * poly<1>(SIN_C, z);
  DD s = fast_two_sum(rh, t.hi);
  return fast_two_sum(s.hi, s.lo + (t.lo + rest + rl * (1.0 - 0.5 * z)));
}
DD cos_kernel(double rh, double rl) {
  // 1 - r^2/2 and the r^4/24 term in double-double, the rest in double.
  DD sq = two_prod(rh, rh);
  double z = sq.hi;
  DD z2 = two_prod(z, z);
  z2.lo += 2.0 * z * sq.lo;
  DD t = two_prod(z2.hi, COS_C[0]);
  t.lo += z2.lo * COS_C[0] + z2.hi * COS_C0_LO;
  double rest = (z2.hi * z) * poly<1>(COS_C, z);
  DD w = fast_two_sum(1.0, -0.5 * z);
  DD u = fast_two_sum(w.hi, t.hi);
  double lo = w.lo + u.lo + (t.lo - 0.5 * sq.lo + rest - rh * rl);
  return fast_two_sum(u.hi, lo);
}

struct Reduced {
  double hi, lo;  // x - q pi/2, |.| <= pi/4 (plus a rounding)
  int q;          // quadrant, 0..3
};

// Reduction of any large argument: x = M 2^E with integer M < 2^53; the product of M with a
// window of 2/pi's bits, done in integers, gives x * 2/pi modulo 4 with 160 fraction bits,
// far more than the closest a double comes to a multiple of pi/2 needs.
Reduced reduce_huge(double ax) {
  uint64_t b = to_bits(ax);
  int E = static_cast<int>(b >> 52) - 1075;
  uint64_t M = (b & MANTISSA_BITS) | (1ull << 52);
  // Bits of 2/pi worth 2^-i with E - i >= 2 only add multiples of 4: start past them.
  int j0 = E - 2 >= 0 ? (E - 2) / 32 : 0;
  int d = E - 32 * j0;
  constexpr int K = 8;
  uint32_t W[K];
  for (int i = 0; i < K; ++i) W[i] = TWO_OVER_PI_BITS[j0 + K - 1 - i];
  uint32_t A[K + 2] = {};
  const uint32_t m0 = static_cast<uint32_t>(M), m1 = static_cast<uint32_t>(M >> 32);
  uint64_t carry = 0;
  for (int i = 0; i < K; ++i) {
    uint64_t t = static_cast<uint64_t>(m0) * W[i] + carry;
    A[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  A[K] = static_cast<uint32_t>(carry);
  carry = 0;
  for (int i = 0; i < K; ++i) {
    uint64_t t = static_cast<uint64_t>(m1) * W[i] + A[i + 1] + carry;
    A[i + 1] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  A[K + 1] = static_cast<uint32_t>(carry);
  // x * 2/pi = A * 2^-point (up to the truncation of 2/pi)
  const int point = 32 * K - d;
  auto window = [&A](int low) {
    int li = low >> 5, off = low & 31;
    uint64_t v = A[li];
    if (li + 1 < K + 2) v |= static_cast<uint64_t>(A[li + 1]) << 32;
    return static_cast<uint32_t>(v >> off);
  };
  int q = static_cast<int>(window(point) & 3u);
  uint32_t F[5];
  for (int i = 0; i < 5; ++i) F[i] = window(point - 32 * (i + 1));
  // A fraction of one half or more belongs to the next quadrant, as fraction - 1.
  bool negative = (F[0] >> 31) != 0;
  if (negative) {
    q += 1;
    uint64_t c = 1;
    for (int i = 4; i >= 0; --i) {
      uint64_t t = static_cast<uint64_t>(~F[i]) + c;
      F[i] = static_cast<uint32_t>(t);
      c = t >> 32;
    }
  }
  DD v = {static_cast<double>(F[0]) * 0x1p-32, 0.0};
  v = dd_add_d(v, static_cast<double>(F[1]) * 0x1p-64);
  v = dd_add_d(v, static_cast<double>(F[2]) * 0x1p-96);
  v = dd_add_d(v, static_cast<double>(F[3]) * 0x1p-128);
  v = dd_add_d(v, static_cast<double>(F[4]) * 0x1p-160);
  DD r = dd_mul(v, PIO2_DD);
  if (negative) r = neg(r);
  return {r.hi, r.lo, q & 3};
}

// ax >= pi/4, finite.
Reduced reduce(double ax) {
  if (ax < 0x1p20) {
    // Cody-Waite with a three-part pi/2; the result carries about 98 correct bits, so it
    // is used unless cancellation left it tiny.
    double kd = round_nearest(ax * TWO_OVER_PI);
    double t = ax - kd * PIO2_1;
    DD s = two_sum(t, -(kd * PIO2_2));
    DD r = two_sum(s.hi, s.lo - kd * PIO2_3);
    if (abs_of(r.hi) > 0x1p-28) return {r.hi, r.lo, static_cast<int>(kd) & 3};
  }
  return reduce_huge(ax);
}

// ---- inverse trigonometric ----

// atan(v) for 0 <= v <= 1 (a rounding more is fine): atan v = atan c + atan((v - c)/(1 + v c))
// with c = j/16 nearest v, leaving |t| <= 1/32.
DD atan_kernel(DD v) {
  int j = static_cast<int>(v.hi * 16.0 + 0.5);
  DD t = v;
  if (j != 0) {
    double c = j * 0.0625;
    DD num = two_sum(v.hi - c, v.lo);
    DD vc = two_prod(v.hi, c);
    vc.lo += v.lo * c;
    t = dd_div(num, dd_add_d(vc, 1.0));
  }
  double th = t.hi, z = th * th;
  double tail = (th * z) * poly(ATAN_C, z);
  DD s = two_sum(ATAN_TABLE[j].hi, th);
  return fast_two_sum(s.hi, s.lo + ATAN_TABLE[j].lo + t.lo + tail);
}

// atan(a / b) for a, b >= 0 of moderate size, not both zero.
DD atan_ratio(DD a, DD b) {
  if (a.hi <= b.hi) return atan_kernel(dd_div(a, b));
  return dd_sub(PIO2_DD, atan_kernel(dd_div(b, a)));
}

// 1 - a^2 for 0 <= a < 1, exactly enough: a^2 is exact as hi + lo and 1 - hi is exact.
DD one_minus_square(double a) {
  DD p = two_prod(a, a);
  DD w = two_sum(1.0, -p.hi);
  return fast_two_sum(w.hi, w.lo - p.lo);
}

}  // namespace

// ---- public functions ----

double exp(double x) {
  if (is_nan(x)) return x + x;
  if (x > 709.8) return INF;
  if (x < -746.0) return 0.0;
  if (abs_of(x) < 0x1p-54) return 1.0 + x;
  int k;
  DD m = exp_core(x, 0.0, k);
  return scale2_dd(m.hi, m.lo, k);
}

void exp3(const double x[3], double result[3]) {
  result[0] = exp(x[0]);
  // == holds for equal arguments and for 0 and -0, whose results are equal too.
  result[1] = x[1] == x[0] ? result[0] : exp(x[1]);
  result[2] = x[2] == x[1] ? result[1] : x[2] == x[0] ? result[0] : exp(x[2]);
}

double exp2(double x) {
  if (is_nan(x)) return x + x;
  if (x > 1024.0) return INF;
  if (x < -1076.0) return 0.0;
  if (abs_of(x) < 0x1p-54) return 1.0 + x;
  // 2^x = e^(x ln2), with x ln2 as a double-double
  DD t = two_prod(x, LN2_DD_HI);
  t.lo += x * LN2_DD_LO;
  int k;
  DD m = exp_core(t.hi, t.lo, k);
  return scale2_dd(m.hi, m.lo, k);
}

double expm1(double x) {
  if (is_nan(x)) return x + x;
  if (x > 709.8) return INF;
  if (x < -40.0) return -1.0;  // e^x is below half an ulp of 1
  if (abs_of(x) < 0x1p-54) return x;
  if (x > 45.0) return exp(x);  // the 1 is below half an ulp of e^x
  return round_dd(expm1_dd(x));
}

double log1p(double x) {
  if (is_nan(x)) return x + x;
  if (x < -1.0) return NaN;
  if (x == -1.0) return -INF;
  if (x == INF) return x;
  if (abs_of(x) < 0x1p-54) return x;
  DD v = two_sum(1.0, x);  // 1 + x exactly
  return round_dd(log_dd(v.hi, v.lo));
}

double log(double x) {
  if (is_nan(x)) return x + x;
  if (x < 0.0) return NaN;
  if (x == 0.0) return -INF;
  if (x == INF) return x;
  return round_dd(log_dd(x, 0.0));
}

double log2(double x) {
  if (is_nan(x)) return x + x;
  if (x < 0.0) return NaN;
  if (x == 0.0) return -INF;
  if (x == INF) return x;
  int e;
  DD p = dd_mul(log_part(x, 0.0, e), {INV_LN2_HI, INV_LN2_LO});
  DD s = two_sum(static_cast<double>(e), p.hi);
  return s.hi + (s.lo + p.lo);
}

double log10(double x) {
  if (is_nan(x)) return x + x;
  if (x < 0.0) return NaN;
  if (x == 0.0) return -INF;
  if (x == INF) return x;
  return round_dd(dd_mul(log_dd(x, 0.0), {INV_LN10_HI, INV_LN10_LO}));
}

double pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (is_nan(x) || is_nan(y)) return x + y;
  const double ax = abs_of(x), ay = abs_of(y);
  // 0: y is not an integer; 1: an odd integer; 2: an even integer.
  int y_kind = 2;
  if (ay < 0x1p53) {
    double whole = ay < 0x1p52 ? (ay + 0x1p52) - 0x1p52 : ay;
    if (whole != ay) {
      y_kind = 0;
    } else {
      double half = 0.5 * ay;
      double half_whole = half < 0x1p52 ? (half + 0x1p52) - 0x1p52 : half;
      y_kind = half_whole != half ? 1 : 2;
    }
  }
  if (ay == INF) {
    if (ax == 1.0) return 1.0;
    return (ax < 1.0) == (y > 0.0) ? 0.0 : INF;
  }
  const bool odd = y_kind == 1;
  if (ax == INF) {
    if (!sign_of(x)) return y > 0.0 ? INF : 0.0;
    if (y > 0.0) return odd ? -INF : INF;
    return odd ? -0.0 : 0.0;
  }
  if (ax == 0.0) {
    if (y > 0.0) return odd ? x : 0.0;
    return odd ? negate_if(sign_of(x), INF) : INF;
  }
  if (sign_of(x) && y_kind == 0) return NaN;
  const bool negative = sign_of(x) && odd;
  if (ax == 1.0) return negative ? -1.0 : 1.0;  // x = -1 and y an integer
  DD L = log_dd(ax, 0.0);
  double th = y * L.hi;
  if (th > 709.8) return negate_if(negative, INF);
  if (th < -746.0) return negate_if(negative, 0.0);
  // |th| <= 746 and |L.hi| >= 2^-53 keep |y| far from overflow in the split.
  DD t = two_prod(y, L.hi);
  t.lo += y * L.lo;
  int k;
  DD m = exp_core(t.hi, t.lo, k);
  return negate_if(negative, scale2_dd(m.hi, m.lo, k));
}

double sin(double x) {
  const double ax = abs_of(x);
  if (!(ax < INF)) return is_nan(x) ? x + x : NaN;
  if (ax < 0x1p-26) return x;
  DD s;
  if (ax <= PIO4_HI) {
    s = sin_kernel(ax, 0.0);
  } else {
    Reduced r = reduce(ax);
    switch (r.q) {
      case 0: s = sin_kernel(r.hi, r.lo); break;
      case 1: s = cos_kernel(r.hi, r.lo); break;
      case 2: s = neg(sin_kernel(r.hi, r.lo)); break;
      default: s = neg(cos_kernel(r.hi, r.lo)); break;
    }
  }
  return negate_if(sign_of(x), round_dd(s));
}

double cos(double x) {
  const double ax = abs_of(x);
  if (!(ax < INF)) return is_nan(x) ? x + x : NaN;
  if (ax < 0x1p-27) return 1.0;
  if (ax <= PIO4_HI) return round_dd(cos_kernel(ax, 0.0));
  Reduced r = reduce(ax);
  DD c;
  switch (r.q) {
    case 0: c = cos_kernel(r.hi, r.lo); break;
    case 1: c = neg(sin_kernel(r.hi, r.lo)); break;
    case 2: c = neg(cos_kernel(r.hi, r.lo)); break;
    default: c = sin_kernel(r.hi, r.lo); break;
  }
  return round_dd(c);
}

double tan(double x) {
  const double ax = abs_of(x);
  if (!(ax < INF)) return is_nan(x) ? x + x : NaN;
  if (ax < 0x1p-27) return x;
  Reduced r = ax <= PIO4_HI ? Reduced{ax, 0.0, 0} : reduce(ax);
  DD s = sin_kernel(r.hi, r.lo), c = cos_kernel(r.hi, r.lo);
  DD t = (r.q & 1) == 0 ? dd_div(s, c) : neg(dd_div(c, s));
  return negate_if(sign_of(x), round_dd(t));
}

double atan(double x) {
  if (is_nan(x)) return x + x;
  const double ax = abs_of(x);
  if (ax < 0x1p-27) return x;
  double y;
  if (ax > 0x1p60) {
    y = PIO2_HI;
  } else if (ax <= 1.0) {
    y = round_dd(atan_kernel({ax, 0.0}));
  } else {
    y = round_dd(dd_sub(PIO2_DD, atan_kernel(dd_div({1.0, 0.0}, {ax, 0.0}))));
  }
  return negate_if(sign_of(x), y);
}

double atan2(double y, double x) {
  if (is_nan(x) || is_nan(y)) return x + y;
  const bool x_negative = sign_of(x);
  const double ax = abs_of(x), ay = abs_of(y);
  double r;
  if (ay == 0.0) {
    r = x_negative ? PI_HI : 0.0;
  } else if (ax == INF) {
    if (ay == INF) r = x_negative ? THREEPIO4_HI : PIO4_HI;
    else r = x_negative ? PI_HI : 0.0;
  } else if (ay == INF || ax == 0.0) {
    r = PIO2_HI;
  } else {
    int ex, ey;
    split_exponent(ax, ex);
    split_exponent(ay, ey);
    DD a;
    if (ey - ex > 60) {
      a = PIO2_DD;
    } else if (ex - ey > 60) {
      a = {ay / ax, 0.0};
    } else {
      a = atan_ratio({scale2(ay, -ex), 0.0}, {scale2(ax, -ex), 0.0});
    }
    if (x_negative) a = dd_sub(PI_DD, a);
    r = round_dd(a);
  }
  return negate_if(sign_of(y), r);
}

double asin(double x) {
  if (is_nan(x)) return x + x;
  const double ax = abs_of(x);
  if (ax > 1.0) return NaN;
  if (ax < 0x1p-27) return x;
  double r = PIO2_HI;
  if (ax < 1.0) r = round_dd(atan_ratio({ax, 0.0}, dd_sqrt(one_minus_square(ax))));
  return negate_if(sign_of(x), r);
}

double acos(double x) {
  if (is_nan(x)) return x + x;
  const double ax = abs_of(x);
  if (ax > 1.0) return NaN;
  if (x == 1.0) return 0.0;
  if (x == -1.0) return PI_HI;
  DD a = atan_ratio(dd_sqrt(one_minus_square(ax)), {ax, 0.0});
  if (x < 0.0) a = dd_sub(PI_DD, a);
  return round_dd(a);
}

double sinh(double x) {
  if (is_nan(x)) return x + x;
  const double ax = abs_of(x);
  if (ax < 0x1p-27) return x;
  double r;
  if (ax > 711.0) {
    r = INF;
  } else if (ax > 22.0) {
    // e^-x is below half an ulp of e^x here.
    int k;
    DD m = exp_core(ax, 0.0, k);
    r = scale2(round_dd(m), k - 1);
  } else {
    // e^x - e^-x = u + u / (u + 1) with u = e^x - 1: no cancellation near 0.
    DD u = expm1_dd(ax);
    DD s = dd_add(u, dd_div(u, dd_add_d(u, 1.0)));
    r = 0.5 * round_dd(s);
  }
  return negate_if(sign_of(x), r);
}

double cosh(double x) {
  if (is_nan(x)) return x + x;
  const double ax = abs_of(x);
  if (ax > 711.0) return INF;
  if (ax < 0x1p-27) return 1.0;
  if (ax > 22.0) {
    int k;
    DD m = exp_core(ax, 0.0, k);
    return scale2(round_dd(m), k - 1);
  }
  DD e = exp_dd(ax);
  return 0.5 * round_dd(dd_add(e, dd_div({1.0, 0.0}, e)));
}

double tanh(double x) {
  if (is_nan(x)) return x + x;
  const double ax = abs_of(x);
  if (ax < 0x1p-27) return x;
  double r = 1.0;  // 1 - tanh x < 2e^-2x is below half an ulp of 1 past 22
  if (ax <= 22.0) {
    // tanh x = u / (u + 2) with u = e^2x - 1
    DD u = expm1_dd(2.0 * ax);
    r = round_dd(dd_div(u, dd_add_d(u, 2.0)));
  }
  return negate_if(sign_of(x), r);
}

double asinh(double x) {
  const double ax = abs_of(x);
  if (!(ax < INF)) return x + x;
  if (ax < 0x1p-27) return x;
  DD L;
  if (ax > 0x1p28) {
    L = dd_add(log_dd(ax, 0.0), LN2_DD);  // sqrt(x^2 + 1) = x to within 2^-57
  } else {
    DD v = dd_add_d(dd_sqrt(dd_add_d(two_prod(ax, ax), 1.0)), ax);
    L = log_dd(v.hi, v.lo);
  }
  return negate_if(sign_of(x), round_dd(L));
}

double acosh(double x) {
  if (is_nan(x)) return x + x;
  if (x < 1.0) return NaN;
  if (x == 1.0) return 0.0;
  if (x == INF) return x;
  DD L;
  if (x > 0x1p28) {
    L = dd_add(log_dd(x, 0.0), LN2_DD);
  } else {
    DD p = two_prod(x, x);
    DD v = dd_add_d(dd_sqrt(dd_add_d(p, -1.0)), x);
    L = log_dd(v.hi, v.lo);
  }
  return round_dd(L);
}

double atanh(double x) {
  if (is_nan(x)) return x + x;
  const double ax = abs_of(x);
  if (ax > 1.0) return NaN;
  if (ax == 1.0) return negate_if(sign_of(x), INF);
  if (ax < 0x1p-27) return x;
  // atanh x = log((1 + x) / (1 - x)) / 2
  DD q = dd_div(two_sum(1.0, ax), two_sum(1.0, -ax));
  return negate_if(sign_of(x), 0.5 * round_dd(log_dd(q.hi, q.lo)));
}

double cbrt(double x) {
  const double ax = abs_of(x);
  if (!(ax < INF) || ax == 0.0) return x + x;
  int e;
  double m = split_exponent(ax, e);
  int q = e >= 0 ? e / 3 : -((-e + 2) / 3);
  int rem = e - 3 * q;
  double a = m * (rem == 0 ? 1.0 : rem == 1 ? 2.0 : 4.0);  // in [1, 8), exact
  double y = CBRT_G0 + a * (CBRT_G1 + a * CBRT_G2);
  for (int i = 0; i < 4; ++i) y = y - (y * y * y - a) / (3.0 * y * y);
  // Last step from the exact residual a - y^3.
  DD y2 = two_prod(y, y);
  DD y3 = dd_mul_d(y2, y);
  double residual = (a - y3.hi) - y3.lo;
  y = y + residual / (3.0 * y2.hi);
  return negate_if(sign_of(x), y * pow2(q));
}

double hypot(double x, double y) {
  const double ax = abs_of(x), ay = abs_of(y);
  if (ax == INF || ay == INF) return INF;
  if (is_nan(x) || is_nan(y)) return x + y;
  const double a = ax >= ay ? ax : ay, b = ax >= ay ? ay : ax;
  if (b == 0.0) return a;
  int ea, eb;
  split_exponent(a, ea);
  split_exponent(b, eb);
  if (ea - eb > 60) return a;
  double sa = scale2(a, -ea), sb = scale2(b, -ea);
  DD s = dd_add(two_prod(sa, sa), two_prod(sb, sb));
  return scale2(round_dd(dd_sqrt(s)), ea);
}

}  // namespace kmath
