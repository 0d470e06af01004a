// The action catalogue: prompt bytes and sizes, ids and flags.
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/amal.h"

namespace zarvo {
namespace {

// Sizes are in bytes, not characters, since the Uzbek text holds multi-byte letters. The two
// separate texts are pinned first. Then the table is walked by index, so the order of the actions
// counts as much as their contents, and the ASSERT on the size keeps the index inside kutilgan.
TEST(Amallar, PromptsAreThePreambleAndTheirTaskByteForByte) {
  EXPECT_EQ(umumiyQoidalar.size(), 345u);
  EXPECT_EQ(qismVazifasi.size(), 116u);
  struct Case {
    const char* id;
    const char* nom;
    bool yiguvchi;
    // Bytes after the 345 of the preamble, including the 12-byte "\n\nVazifang: " separator. For
    // xulosa, 51 means 39 bytes of task text and a whole prompt of 396 bytes.
    std::size_t vazifaBayt;
  };
  const Case kutilgan[] = {
      {"tozalash", "Tozalash", false, 365},         {"xulosa", "Qisqacha xulosa", true, 51},
      {"asosiy_fikrlar", "Asosiy fikrlar", true, 74}, {"bayonnoma", "Bayonnoma", true, 172},
      {"maqola", "Maqola", false, 117},              {"savol_javob", "Savol-javob", true, 110},
      {"qisqartirish", "Qisqartirish", false, 91},   {"uzaytirish", "Uzaytirish", false, 113},
  };
  const auto& royxat = amallar();
  ASSERT_EQ(royxat.size(), std::size(kutilgan));
  for (std::size_t i = 0; i < royxat.size(); ++i) {
    const Amal& a = royxat[i];
    SCOPED_TRACE(a.id);
    EXPECT_EQ(a.id, kutilgan[i].id);
    EXPECT_EQ(a.nom, kutilgan[i].nom);
    EXPECT_EQ(a.yiguvchi, kutilgan[i].yiguvchi);
    EXPECT_EQ(a.system.size(), 345 + kutilgan[i].vazifaBayt);
    EXPECT_EQ(a.system.substr(0, 345), umumiyQoidalar);
    EXPECT_EQ(a.system.substr(345, 12), "\n\nVazifang: ");
    // Stored results are named after the id.
    EXPECT_TRUE(std::all_of(a.id.begin(), a.id.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }));
  }
  // One prompt is spelled out in full, because the sizes above would not notice a change that
  // keeps the length.
  EXPECT_EQ(royxat[0].system,
            "Sen oʻzbek tilidagi nutq transkripti ustida ishlaysan.\n\nQatʼiy qoidalar:\n"
            "- Javobni FAQAT oʻzbek lotin alifbosida yoz. Rus, turk yoki ingliz tiliga oʻtma.\n"
            "- «oʻ» va «gʻ» harflarini toʻgʻri yoz.\n"
            "- Maʼnoni OʻZGARTIRMA. Matnda boʻlmagan maʼlumotni QOʻSHMA.\n"
            "- Faqat natijani qaytar. «Mana natija», «Albatta» kabi muqaddima yozma."
            "\n\nVazifang: transkriptni oʻqishga qulay holga keltirish.\n- Tinish belgilarini toʻgʻri qoʻy.\n"
            "- Maʼnoli paragraflarga boʻl.\n"
            "- Ogʻzaki axlatni olib tashla: «e-e», «ha shunday», «anavi», «yaʼni»,\n"
            "  takrorlangan soʻzlar, toʻxtab qolishlar.\n- Yarim aytilgan jumlalarni toʻliq jumlaga aylantir.\n"
            "- Raqamlarni raqam bilan yoz: «yigirma besh» → «25».");
}

// The fixed part is the 345-byte preamble and a 30-byte heading, 375 in all. The instruction
// follows it raw: leading spaces, quotes and the final newline must survive, so trimming or
// escaping in erkinAmal fails here.
TEST(Amallar, FreeFormPromptEndsWithTheInstructionUnchanged) {
  const Amal bosh = erkinAmal("");
  EXPECT_EQ(bosh.id, "erkin");
  EXPECT_EQ(bosh.nom, "Oʻz soʻrovim");
  EXPECT_FALSE(bosh.yiguvchi);
  EXPECT_EQ(bosh.system.size(), 375u);
  EXPECT_EQ(bosh.system, std::string(umumiyQoidalar) + "\n\nFoydalanuvchi koʻrsatmasi: ");
  EXPECT_EQ(erkinAmal("  inglizchaga \"tarjima\" qil\n").system, bosh.system + "  inglizchaga \"tarjima\" qil\n");
}

}  // namespace
}  // namespace zarvo
