// The dialog's side of the tree: the row widgets' and the operation bar's
// clicks go to the model, and the rows are laid out again after them. While a
// folder loads in the background the rows and buttons are disabled, and the
// slots they reach ignore what still arrives.
#include "folvane_ui/cfolvaneitem.h"
#include "folvane_ui/cfolvanewidget.h"
#include "folvane_ui/coperbar.h"
#include "folvane_ui/foldertreemodel.h"
#include "folvane_ui/resultpaths.h"

CFolvaneItem* CFolvaneWidget::loadingItem() const
{
    if (m_nLoadingItemIndex < 0 || m_nLoadingItemIndex >= static_cast<int>(m_vecItems.size())) {
        return nullptr;
    }
    return m_vecItems[static_cast<std::size_t>(m_nLoadingItemIndex)];
}

void CFolvaneWidget::showLoadingState()
{
    setLoadingState(true);
    if (CFolvaneItem* item = loadingItem()) {
        item->showLoading(true);
    }
}

void CFolvaneWidget::slt_openOrCloseDir(bool open, int row, int itemIndex)
{
    if (m_pModel->loading() || row < 0 || row >= m_pModel->rowCount()) {
        return;
    }
    if (open) {
        m_pModel->setFont(CFolvaneItem::rowFont());
    }
    const CFolderTreeModel::Expansion expansion = m_pModel->openOrClose(row, open);
    if (expansion == CFolderTreeModel::Expansion::Empty) {
        updateItems(); // the same rows; the clicked one lost its expander
        return;
    }
    m_nLoadingItemIndex = itemIndex;
    switch (expansion) {
    case CFolderTreeModel::Expansion::Background:
        showLoadingState();
        return;
    case CFolderTreeModel::Expansion::Testing:
        // The rows are there; some of them take their kinds when the tests are in.
        relayoutRows();
        showLoadingState();
        return;
    case CFolderTreeModel::Expansion::NotStarted:
        return; // expanded and not loaded; the rows are not rebound
    default:
        break;
    }
    relayoutRows();
}

void CFolvaneWidget::slt_addFinish()
{
    if (!m_pModel->finishLoad()) {
        return;
    }
    if (CFolvaneItem* item = loadingItem()) {
        item->showLoading(false);
    }
    relayoutRows();
    setLoadingState(false);
}

void CFolvaneWidget::slt_setItemState(bool checked, int row)
{
    if (m_pModel->loading() || row < 0 || row >= m_pModel->rowCount()) {
        return;
    }
    m_pModel->setItemState(row, checked);
    updateItems();
}

void CFolvaneWidget::slt_getCheckPath()
{
    if (m_pModel->loading()) {
        return;
    }
    const int first = m_listResult.size();
    m_pModel->collectResult(m_strSinglePath, &m_listResult);
    folvane::finishResult(&m_listResult, first, m_pModel->rootLists().netDriveMounts);
    accept();
}

void CFolvaneWidget::slt_showHideFiles(bool show)
{
    if (m_pModel->loading() || m_pModel->root() == nullptr) {
        return;
    }
    const CFolderTreeModel::Expansion expansion = m_pModel->showHidden(show);
    if (expansion == CFolderTreeModel::Expansion::Done) {
        relayoutRows();
        return;
    }
    // Background: the rows are rebound when the tests are in (slt_addFinish);
    // Testing: the rows are there, some take their kinds later. The animation
    // runs on the top row widget.
    if (expansion == CFolderTreeModel::Expansion::Testing) {
        relayoutRows();
    }
    m_nLoadingItemIndex = 0;
    showLoadingState();
}
