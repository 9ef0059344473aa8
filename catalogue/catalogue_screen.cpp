// The catalogue screen of main-menu item 7: the 17 descriptions and unit prices that line
// entry can take by number, viewed and entered here.
#include "catalogue/catalogue_screen.hpp"
#include "core/description_catalogue.hpp"

#include <string>

#include "basic/numbers.hpp"
#include "catalogue/catalogue_file.hpp"
#include "core/program.hpp"
#include "platform/error.hpp"
#include "ui/bar_menu.hpp"
#include "ui/typed_answer.hpp"

namespace quirva {

namespace {

// Code page 437 186, the double vertical line between a description and its price.
constexpr char double_vertical = '\xBA';

constexpr std::size_t entry_count = DescriptionCatalogue::entry_count;

// " 1 ." for entry 1, " 10 ." for entry 10: the text follows at column 7 or 8.
std::string entry_label(int k) {
    return number_print(k) + ".";
}

// The description is typed up to the double line at column 46; the price has the rest of
// the row from column 62.
constexpr int description_last_col = 45;
constexpr int price_col = 62;
constexpr int price_width = Screen::cols - price_col + 1;

void blank_entry_rows(Program& p) {
    for (int row = 1; row <= 17; ++row) p.blank(row, 2, 60);
}

void blank_rows_18_to_20(Program& p) {
    for (int row = 18; row <= 20; ++row) p.blank(row, 1, 75);
}

// Replaces both files. They belong together entry by entry, so they change together or not
// at all, a crash half-way included.
void write_catalogue(Program& p, const CatalogueColumn& descriptions,
                     const CatalogueColumn& prices) {
    p.dir.replace_together({{description_file_name, catalogue_file_text(descriptions)},
                            {price_file_name, catalogue_file_text(prices)}});
}

}  // namespace

void load_catalogue(Program& p) {
    p.catalogue = read_catalogue(p.dir);
}

void show_catalogue(Program& p) {
    p.text_colours();
    for (int k = 1; k <= 17; ++k) {
        auto i = static_cast<std::size_t>(k - 1);
        p.write_at(k, 3, entry_label(k) + p.catalogue.catalogue_description[i]);
        // The rows are blanked only up to column 61: nothing of a longer price shown
        // before is left after this one.
        p.blank(k, price_col, price_width);
        p.write_at(k, 50, "Unit Price: " + p.catalogue.catalogue_price[i]);
    }
}

void enter_catalogue(Program& p) {
    // The files keep their old content until every entry has been answered: they are
    // replaced whole at the end, so leaving half-way loses nothing.
    CatalogueColumn descriptions = p.catalogue.catalogue_description;
    CatalogueColumn prices = p.catalogue.catalogue_price;
    p.text_colours();
    p.blank(18, 2, 75);
    p.write_at(18, 3, "Enter up to 17 descriptions :");
    p.write_at(19, 3, "Press <ENTER> key after description.");
    for (int k = 1; k <= 17; ++k) {
        auto i = static_cast<std::size_t>(k - 1);
        p.write_at(k, 46, std::string(1, double_vertical));
        // Typed directly after the ".", over the old text.
        p.write_at(k, 3, entry_label(k));
        std::string description =
            read_over(p.screen, p.keys,
                      {k, p.screen.cursor_col(), description_last_col, descriptions[i].size()});
        p.write_at(k, 50, "Unit Price: ");
        std::string price =
            read_over(p.screen, p.keys, {k, price_col, Screen::cols, prices[i].size()});
        // Enter alone keeps the old entry.
        if (!description.empty()) descriptions[i] = description;
        descriptions[i] = storable_entry(descriptions[i]);
        if (!price.empty()) prices[i] = price;
        prices[i] = storable_entry(prices[i]);
    }
    blank_rows_18_to_20(p);
    write_catalogue(p, descriptions, prices);
    p.catalogue.catalogue_description = descriptions;
    p.catalogue.catalogue_price = prices;
    p.write_at(21, 3, " Descriptions Saved!");
}

enum class DescriptionsChoice { enter = 1, view, menu };

Next run_descriptions_screen(Program& p) {
    p.text_colours();
    p.write_at(6, 5, "DESCRIPTION AREA!");
    p.write_at(8, 5, "Enter and Save Up To 17 Descriptions.");
    p.write_at(9, 5, "Use Cursor Key To Select And Press ENTER Key.");
    const BarMenu menu{
        .bar_items = {" ENTER Description ", " VIEW Descriptions ", "      MENU         "},
        .bar_row = 19,
        .bar_left = 4,
        .bar_right = 80,
        .bar_item_width = 19};
    for (;;) {
        DescriptionsChoice choice = choose<DescriptionsChoice>(p, menu);
        p.text_colours();
        if (choice == DescriptionsChoice::menu) break;
        p.blank(21, 3, 50);
        blank_entry_rows(p);
        if (choice == DescriptionsChoice::enter) blank_rows_18_to_20(p);
        load_catalogue(p);
        show_catalogue(p);
        if (choice == DescriptionsChoice::enter) enter_catalogue(p);
    }
    p.clear_screen();
    return Next::main_menu;
}

}  // namespace quirva
