/*
 * Fills a BrenvikStruct from the rows of a record through one table that pairs a key with a
 * pointer to the member it sets. brenvikStructOf walks that table and lets the member's type
 * choose the reader, and brenvikKeys lists the keys of the same table. brenvikValues keeps one
 * filled copy for the whole program, taken at the first call that finds msaAutoValues.loaded set,
 * so the rows must be in place before that flag is.
 */
#include "pages/common/brenvik_struct.h"

#include <variant>

#include "pages/common/typed_defaults.h"

namespace {

using Member = std::variant<std::string BrenvikStruct::*, double BrenvikStruct::*, std::int32_t BrenvikStruct::*>;

struct Field {
    const char* key;
    Member member;
};

// Key text and member come from one token and cannot drift apart: KX_FIELD(N_ITER_MSA) gives
// {"N_ITER_MSA", &BrenvikStruct::N_ITER_MSA}. Renaming a member therefore also changes the key
// looked up in the record.
#define KX_FIELD(name) {#name, &BrenvikStruct::name}

// A member left out of this table keeps its initializer whatever the record holds, as the two
// centring filter values do.
const std::vector<Field>& fields() {
    static const std::vector<Field> table = {
        KX_FIELD(OUT_CENTER_SUFFIX), KX_FIELD(OUT_HERMITIAN_SUFFIX), KX_FIELD(OUT_ROOT_MSA_SUFFIX),
        KX_FIELD(OUT_MSA_MASK_SUFFIX), KX_FIELD(OUT_MSA_EIGEN_SUFFIX), KX_FIELD(OUT_ROOT_CLS_SUFFIX),
        KX_FIELD(OUT_ROOT_CLSSUM_SUFFIX), KX_FIELD(OUT_CLS_ALIGN_APPENDIX), KX_FIELD(OUT_CLS_MOVE_APPENDIX),
        KX_FIELD(OUT_CLS_EXTRACT_APPENDIX), KX_FIELD(CENTER_IMAGES), KX_FIELD(MODE_CENTRING),
        KX_FIELD(THRESHOLD_CENTRING), KX_FIELD(MAXSHIFT_CENTRING), KX_FIELD(LOWPASS_CENTRING),
        KX_FIELD(N_ITER_CENTRING), KX_FIELD(USE_HERMITIAN), KX_FIELD(HERM_RING_MASK1), KX_FIELD(HERM_RING_MASK2),
        KX_FIELD(MSA_MASK_OPTIONS), KX_FIELD(RAD_RING_MASK1), KX_FIELD(RAD_RING_MASK2), KX_FIELD(RAD_CIRC_MASK),
        KX_FIELD(MODE_MASK_TOTSUM), KX_FIELD(RAD_MASK_TOTSUM), KX_FIELD(RING_MASK_TOTSUM1),
        KX_FIELD(RING_MASK_TOTSUM2), KX_FIELD(DISTANCE), KX_FIELD(N_EIGEN_MSA), KX_FIELD(N_ITER_MSA),
        KX_FIELD(CLASSIFICATION_OPTION), KX_FIELD(N_MIN_PER_CLASS), KX_FIELD(N_MIN_CLASSES), KX_FIELD(IGNORE),
        KX_FIELD(DOWN_WEIGHT_SMALL_CLASSES), KX_FIELD(WORST_IGNORE), KX_FIELD(MSA_SUM_STATISTICS),
        KX_FIELD(MSA_SUM_AUTOMASK), KX_FIELD(LF_CUT_OFF_AUTOMASK), KX_FIELD(HF_CUT_OFF_AUTOMASK),
        KX_FIELD(LOW_PASS_PARAMETER_AUTOMASK), KX_FIELD(THRESHOLD_AUTOMASK), KX_FIELD(FILTER_CLASSUMS),
        KX_FIELD(BANDPASS1), KX_FIELD(BANDPASS2), KX_FIELD(BANDPASS3), KX_FIELD(ALIGN_CLASSUMS),
        KX_FIELD(N_ITER_ALIGN), KX_FIELD(N_REF_ALIGN), KX_FIELD(THRESHOLD_ALIGN), KX_FIELD(SHIFT_MAX_ALIGN),
        KX_FIELD(ROTATE_MAX_ALIGN), KX_FIELD(RADIUS_INNER), KX_FIELD(RADIUS_OUTER),
        KX_FIELD(ALIGN_AND_REFINE_FIRST_MSA), KX_FIELD(N_ITER_REFINE_FIRST_MSA), KX_FIELD(ALIGN_AND_REFINE),
        KX_FIELD(N_ITER_REFINE),
    };
    return table;
}

#undef KX_FIELD

}  // namespace

BrenvikStruct brenvikStructOf(const AutoValuesRecord& r) {
    BrenvikStruct b;
    for (const Field& f : fields()) {
        std::visit(
            [&](auto member) {
                // The field still holds its initializer here and goes to the reader as the third
                // argument, 69 for N_EIGEN_MSA for instance.
                auto& field = b.*member;
                using T = std::decay_t<decltype(field)>;
                // The last branch takes whatever is neither text nor double, so a further type in
                // Member needs a branch of its own.
                if constexpr (std::is_same_v<T, std::string>) field = defaultsText(r, f.key, field);
                else if constexpr (std::is_same_v<T, double>) field = defaultsReal(r, f.key, field);
                else field = defaultsWhole(r, f.key, field);
            },
            f.member);
    }
    return b;
}

const std::vector<std::string>& brenvikKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const Field& f : fields()) k.emplace_back(f.key);
        return k;
    }();
    return keys;
}

const BrenvikStruct& brenvikValues() {
    static const BrenvikStruct builtIn;
    if (!msaAutoValues.loaded) return builtIn;
    // Initialized once: later changes to msaAutoValues do not reach this copy, and a reference
    // returned before loading keeps showing the built-in values.
    static const BrenvikStruct typed = brenvikStructOf(msaAutoValues);
    return typed;
}
