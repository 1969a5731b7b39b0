#pragma once
// The statistics page's chart: the Qt Charts view where Qt Charts is built
// (KORVANE_HAS_QT_CHARTS), else the chart the program paints itself. Both
// offer Show(stats), HintAt, SaveImage and Legend.
#ifdef KORVANE_HAS_QT_CHARTS
#include "ui/ltplan/nylontubestatschart.h"
using TStatsChart = TNylonTubeStatsChart;
#else
#include "ui/ltplan/paintedstatschart.h"
using TStatsChart = TPaintedStatsChart;
#endif
