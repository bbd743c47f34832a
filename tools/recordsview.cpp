/*
 * Constructs the base view and keeps the query thread its requests are posted to.
 */
#include "tools/recordsview.h"

namespace tools {

RecordsView::RecordsView(QueryThread& queries, QWidget* parent) : QWidget(parent), m_queries(queries) {}

}  // namespace tools
