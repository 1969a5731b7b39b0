#pragma once
// TTechCardBuilder turns rows of ct_technology into TTechCards: every
// column (but parameters*) and every member of parameters_json, in document
// order, becomes a parameter; the interpreted keys (twists, nylon, flags,
// layering, author and time) make the card's fields and its yarns.
//
// One builder serves one series of rows with the same columns (a paged
// load, one look-up) and stores their texts in one arena (cardarena.h),
// each repeated text once; it keeps the JSON parser and its buffers between
// rows, so that building a card allocates nothing of its own. Not shared
// between threads.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cards/paramdefs.h"
#include "cards/techcard.h"

class TErpConfig;

class TTechCardBuilder {
 public:
  // rawMaterialTypes / rawMaterialProperties name the codes of p303/p305
  // and p304/p306 (null: every name empty).
  // arena: where the texts go (null: an arena of the builder's own, shared
  // by the cards it builds).
  TTechCardBuilder(TTechCardParamDefs &defs, const TErpConfig *rawMaterialTypes,
                   const TErpConfig *rawMaterialProperties,
                   std::shared_ptr<TCardArena> arena = nullptr);
  ~TTechCardBuilder();
  TTechCardBuilder(const TTechCardBuilder &) = delete;
  TTechCardBuilder &operator=(const TTechCardBuilder &) = delete;

  // The column names of the rows to come, in select order.
  void SetColumns(const std::vector<std::string> &names);
  // The values of the rows to come are followed by at least bytes readable
  // bytes (rows of a TCardPage): the JSON is then parsed where it lies
  // instead of being copied first.
  void SetReadableAfterValues(size_t bytes);
  // Builds a card from one row; values[i] is the UTF-8 text of column i
  // (NULL as empty).
  std::unique_ptr<TTechCard> Build(const std::vector<std::string_view> &values);
  // The same into a card just made (by a TCardBlock).
  void BuildInto(TTechCard &card, const std::vector<std::string_view> &values);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
