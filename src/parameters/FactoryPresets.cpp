#include "parameters/FactoryPresets.h"

namespace FactoryPresets
{
// Each text is one complete preset document of four lines; the order is the
// order of the preset box's list (item IDs 1 to 19). Input_Gain and
// Output_Gain are in the texts but are not applied when a preset loads.
const std::array<const char*, count> texts {
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"INIT\" Power=\"0.0\" Focus=\"0.0\" Fat=\"0.0\" Doubler=\"0.0\" Reverb=\"0.0\" Delay=\"0.0\" Clarity=\"0.0\" De-Ess=\"0.0\" Gender=\"0\" Input_Gain=\"0.0\" Output_Gain=\"0.0\" bypass=\"0\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"80's\" Power=\"0.7400000095367432\" Focus=\"0.5199999809265137\" Fat=\"0.2199999988079071\" Doubler=\"0.5299999713897705\" Reverb=\"0.3100000023841858\" Delay=\"0.2899999916553497\" Clarity=\"0.7099999785423279\" De-Ess=\"0.300000011920929\" Gender=\"0\" Input_Gain=\"-6.0\" Output_Gain=\"0.0\" bypass=\"1\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"EDM Female\" Power=\"0.7900000214576721\" Focus=\"0.3100000023841858\" Fat=\"0.5099999904632568\" Doubler=\"0.2700000107288361\" Reverb=\"0.6899999976158142\" Delay=\"0.4300000071525574\" Clarity=\"0.3499999940395355\" De-Ess=\"0.300000011920929\" Gender=\"1\" Input_Gain=\"-7.0\" Output_Gain=\"0.0\" bypass=\"1\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"EDM Male\" Power=\"0.6600000262260437\" Focus=\"0.3700000047683716\" Fat=\"0.5299999713897705\" Doubler=\"0.4799999892711639\" Reverb=\"0.6200000047683716\" Delay=\"0.4799999892711639\" Clarity=\"0.25\" De-Ess=\"0.5899999737739563\" Gender=\"0\" Input_Gain=\"-4.0\" Output_Gain=\"0.0\" bypass=\"1\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"Female Super Spacial\" Power=\"0.6200000047683716\" Focus=\"0.4699999988079071\" Fat=\"0.4199999868869781\" Doubler=\"0.5\" Reverb=\"0.699999988079071\" Delay=\"0.5600000023841858\" Clarity=\"0.449999988079071\" De-Ess=\"0.300000011920929\" Gender=\"1\" Input_Gain=\"-2.0\" Output_Gain=\"0.0\" bypass=\"0\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"Female Sweet Voice\" Power=\"0.6700000166893005\" Focus=\"0.5199999809265137\" Fat=\"0.4199999868869781\" Doubler=\"0.300000011920929\" Reverb=\"0.5299999713897705\" Delay=\"0.4000000059604645\" Clarity=\"0.449999988079071\" De-Ess=\"0.300000011920929\" Gender=\"1\" Input_Gain=\"-2.0\" Output_Gain=\"0.0\" bypass=\"0\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"Full Power\" Power=\"1.0\" Focus=\"0.0\" Fat=\"0.0\" Doubler=\"0.0\" Reverb=\"0.0\" Delay=\"0.0\" Clarity=\"0.0\" De-Ess=\"0.0\" Gender=\"0\" Input_Gain=\"0.0\" Output_Gain=\"0.0\" bypass=\"0\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"Indie rock\" Power=\"0.1800000071525574\" Focus=\"0.300000011920929\" Fat=\"0.6800000071525574\" Doubler=\"0.4900000095367432\" Reverb=\"0.6700000166893005\" Delay=\"0.5099999904632568\" Clarity=\"0.2700000107288361\" De-Ess=\"0.300000011920929\" Gender=\"0\" Input_Gain=\"0.0\" Output_Gain=\"0.0\" bypass=\"0\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"Just Delay\" Power=\"0.0\" Focus=\"0.0\" Fat=\"0.0\" Doubler=\"0.0\" Reverb=\"0.0\" Delay=\"0.4099999964237213\" Clarity=\"0.0\" De-Ess=\"0.0\" Gender=\"0\" Input_Gain=\"0.0\" Output_Gain=\"0.0\" bypass=\"0\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"Just Reverb\" Power=\"0.0\" Focus=\"0.0\" Fat=\"0.0\" Doubler=\"0.0\" Reverb=\"0.5199999809265137\" Delay=\"0.0\" Clarity=\"0.0\" De-Ess=\"0.0\" Gender=\"0\" Input_Gain=\"0.0\" Output_Gain=\"0.0\" bypass=\"0\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"Male Super Spacial\" Power=\"0.6800000071525574\" Focus=\"0.4600000083446503\" Fat=\"0.550000011920929\" Doubler=\"0.4199999868869781\" Reverb=\"0.699999988079071\" Delay=\"0.5600000023841858\" Clarity=\"0.5\" De-Ess=\"0.300000011920929\" Gender=\"0\" Input_Gain=\"-2.0\" Output_Gain=\"0.0\" bypass=\"0\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"MPB Female\" Power=\"0.6899999976158142\" Focus=\"0.5199999809265137\" Fat=\"0.4199999868869781\" Doubler=\"0.300000011920929\" Reverb=\"0.4300000071525574\" Delay=\"0.1899999976158142\" Clarity=\"0.449999988079071\" De-Ess=\"0.300000011920929\" Gender=\"1\" Input_Gain=\"-2.0\" Output_Gain=\"0.0\" bypass=\"0\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"MPB Male\" Power=\"0.3600000143051147\" Focus=\"0.3499999940395355\" Fat=\"0.4699999988079071\" Doubler=\"0.300000011920929\" Reverb=\"0.4099999964237213\" Delay=\"0.07000000029802322\" Clarity=\"0.3600000143051147\" De-Ess=\"0.300000011920929\" Gender=\"0\" Input_Gain=\"0.0\" Output_Gain=\"0.0\" bypass=\"0\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"Pop Rock Female\" Power=\"0.4399999976158142\" Focus=\"0.25\" Fat=\"0.5600000023841858\" Doubler=\"0.1299999952316284\" Reverb=\"0.2099999934434891\" Delay=\"0.2199999988079071\" Clarity=\"0.3199999928474426\" De-Ess=\"0.2700000107288361\" Gender=\"1\" Input_Gain=\"-5.0\" Output_Gain=\"0.0\" bypass=\"0\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"Pop Rock Male\" Power=\"0.5699999928474426\" Focus=\"0.25\" Fat=\"0.4199999868869781\" Doubler=\"0.1299999952316284\" Reverb=\"0.2099999934434891\" Delay=\"0.2199999988079071\" Clarity=\"0.5099999904632568\" De-Ess=\"0.2700000107288361\" Gender=\"0\" Input_Gain=\"-5.0\" Output_Gain=\"0.0\" bypass=\"0\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"Rap 2\" Power=\"0.8899999856948853\" Focus=\"0.7400000095367432\" Fat=\"0.009999999776482582\" Doubler=\"0.0\" Reverb=\"0.02999999932944775\" Delay=\"0.0\" Clarity=\"0.6600000262260437\" De-Ess=\"0.0\" Gender=\"0\" Input_Gain=\"0.0\" Output_Gain=\"-5.0\" bypass=\"1\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"Rap\" Power=\"0.3600000143051147\" Focus=\"0.3100000023841858\" Fat=\"0.0\" Doubler=\"0.119999997317791\" Reverb=\"0.1000000014901161\" Delay=\"0.009999999776482582\" Clarity=\"0.25\" De-Ess=\"0.300000011920929\" Gender=\"0\" Input_Gain=\"-6.0\" Output_Gain=\"0.0\" bypass=\"1\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"Sertanejo Female\" Power=\"0.7900000214576721\" Focus=\"0.3100000023841858\" Fat=\"0.4699999988079071\" Doubler=\"0.1000000014901161\" Reverb=\"0.300000011920929\" Delay=\"0.2000000029802322\" Clarity=\"0.6200000047683716\" De-Ess=\"0.300000011920929\" Gender=\"1\" Input_Gain=\"-7.0\" Output_Gain=\"0.0\" bypass=\"192\"/>\n"
    "</PresetHandler>\n",
    "<?xml version=\"1.0\" ?>\n"
    "<PresetHandler>\n"
    "\t<Ferolune name=\"Sertanejo Male\" Power=\"0.8600000143051147\" Focus=\"0.4199999868869781\" Fat=\"0.3600000143051147\" Doubler=\"0.07000000029802322\" Reverb=\"0.2599999904632568\" Delay=\"0.1099999994039536\" Clarity=\"0.6800000071525574\" De-Ess=\"0.300000011920929\" Gender=\"0\" Input_Gain=\"-4.0\" Output_Gain=\"0.0\" bypass=\"192\"/>\n"
    "</PresetHandler>\n",
};
} // namespace FactoryPresets
