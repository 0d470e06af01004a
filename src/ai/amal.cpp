/*
 * Assembles system prompts by appending a task text to one shared rule text, which demands Uzbek
 * in Latin script, no invented facts and nothing but the result. The built-in list is made on the
 * first call and handed out by reference, while the free-form action is made anew and returned by
 * value. The yiguvchi flag set here decides how a run treats a text that splits into several
 * chunks.
 */
#include "ai/amal.h"

namespace zarvo {

const std::string_view umumiyQoidalar =
    "Sen oʻzbek tilidagi nutq transkripti ustida ishlaysan.\n"
    "\n"
    "Qatʼiy qoidalar:\n"
    "- Javobni FAQAT oʻzbek lotin alifbosida yoz. Rus, turk yoki ingliz tiliga oʻtma.\n"
    "- «oʻ» va «gʻ» harflarini toʻgʻri yoz.\n"
    "- Maʼnoni OʻZGARTIRMA. Matnda boʻlmagan maʼlumotni QOʻSHMA.\n"
    "- Faqat natijani qaytar. «Mana natija», «Albatta» kabi muqaddima yozma.";

// Tells the model its answer will be merged with others, since these partial summaries are input
// for a second request.
const std::string_view qismVazifasi =
    "\n\nVazifang: matnning asosiy mazmunini qisqacha yozib ber.\n"
    "Bu keyingi bosqichda boshqa qismlar bilan birlashtiriladi.";

namespace {

// Nothing is put between the two texts, so vazifa must bring its own leading blank line.
Amal amal(const char* id, const char* nom, bool yiguvchi, std::string_view vazifa) {
  std::string system(umumiyQoidalar);
  system += vazifa;
  return Amal{id, nom, yiguvchi, std::move(system)};
}

}  // namespace

const std::vector<Amal>& amallar() {
  // The true entries distil one result from the whole text, so running them per chunk would give,
  // say, one summary per chunk. The false ones rewrite the text in order, so their chunk results
  // can simply be joined.
  static const std::vector<Amal> royxat = {
      amal("tozalash", "Tozalash", false,
           "\n\nVazifang: transkriptni oʻqishga qulay holga keltirish.\n"
           "- Tinish belgilarini toʻgʻri qoʻy.\n"
           "- Maʼnoli paragraflarga boʻl.\n"
           "- Ogʻzaki axlatni olib tashla: «e-e», «ha shunday», «anavi», «yaʼni»,\n"
           "  takrorlangan soʻzlar, toʻxtab qolishlar.\n"
           "- Yarim aytilgan jumlalarni toʻliq jumlaga aylantir.\n"
           "- Raqamlarni raqam bilan yoz: «yigirma besh» → «25»."),
      amal("xulosa", "Qisqacha xulosa", true, "\n\nVazifang: matnning 3–5 jumlalik xulosasini yoz."),
      amal("asosiy_fikrlar", "Asosiy fikrlar", true,
           "\n\nVazifang: asosiy fikrlarni belgili roʻyxat («- » bilan) shaklida yoz."),
      amal("bayonnoma", "Bayonnoma", true,
           "\n\nVazifang: yigʻilish bayonnomasini tuz. Uchta boʻlim:\n"
           "«Muhokama qilinganlar», «Qarorlar», «Topshiriqlar».\n"
           "Matnda boʻlmagan boʻlimni boʻsh qoldir, oʻylab topma."),
      amal("maqola", "Maqola", false,
           "\n\nVazifang: matnni maqola yoki bloq posti shakliga keltir.\n"
           "Sarlavha va kichik sarlavhalar qoʻy, paragraflarga boʻl."),
      amal("savol_javob", "Savol-javob", true,
           "\n\nVazifang: matn asosida savol-javob (FAQ) tuz.\n"
           "Har bir savol «**S:** », javob «**J:** » bilan boshlansin."),
      amal("qisqartirish", "Qisqartirish", false,
           "\n\nVazifang: matnni taxminan ikki barobar qisqartir.\n"
           "Barcha muhim maʼlumot saqlanib qolsin."),
      amal("uzaytirish", "Uzaytirish", false,
           "\n\nVazifang: matnni batafsilroq yozib chiq — jumlalarni toʻliqroq,\n"
           "fikrlarni ochiqroq qil. Yangi FAKT qoʻshma."),
  };
  return royxat;
}

// With yiguvchi false, a long text has the instruction applied to each chunk separately.
Amal erkinAmal(std::string_view korsatma) {
  std::string system(umumiyQoidalar);
  system += "\n\nFoydalanuvchi koʻrsatmasi: ";
  system += korsatma;
  return Amal{"erkin", "Oʻz soʻrovim", false, std::move(system)};
}

}  // namespace zarvo
