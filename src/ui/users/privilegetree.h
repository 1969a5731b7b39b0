#pragma once
// TPrivilegeTree: the privilege tree of the user manager. Module captions
// are top-level nodes, action names their children; a node's path (texts
// from the top down, joined with ".") is the privilege name of a leaf. Each
// node carries an image: 0 unticked, 1 ticked, 2 partly ticked (a module
// node some of whose actions are ticked). While ticking is enabled a click
// on a node's image toggles it together with its descendants.
#include <QIcon>
#include <QStringList>
#include <QTreeWidget>

class TPrivilegeTree : public QTreeWidget {
  Q_OBJECT
 public:
  enum Image { Unticked = 0, Ticked = 1, PartlyTicked = 2 };

  explicit TPrivilegeTree(QWidget *parent = nullptr);

  // Builds the nodes from a comma list of privilege names (AllPrivileges of
  // the module registry); all unticked.
  void Build(const QString &allPrivileges);
  // Ticks the leaves the list holds (letter case ignored) and sets the
  // module nodes from their actions. A module node whose own privilege
  // ("caption.") is held without any of its actions shows partly ticked,
  // so that saving keeps it.
  void ShowPrivileges(const QStringList &privileges);
  // The ticked and partly ticked nodes as a comma list: a module node as
  // its path followed by ".", a leaf as its path.
  QString PrivilegesText() const;

  void SetTickingEnabled(bool on) { m_tickingEnabled = on; }
  bool TickingEnabled() const { return m_tickingEnabled; }
  // Image := ticked when unticked, otherwise unticked; for the node and all
  // its descendants; then its parent follows.
  void Toggle(QTreeWidgetItem *node);

  static int NodeImage(const QTreeWidgetItem *node);
  static QString NodePath(const QTreeWidgetItem *node);
  QTreeWidgetItem *FindNode(const QString &path) const;
  QList<QTreeWidgetItem *> AllNodes() const;  // tree order
  // Where a node's image is drawn, in viewport coordinates.
  QRect ImageRect(const QTreeWidgetItem *node) const;

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  // The style's expand mark, then dotted lines joining each node to its
  // parent and siblings (most styles here draw none).
  void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

 private:
  void SetImage(QTreeWidgetItem *node, int image);
  void SetImageDown(QTreeWidgetItem *node, int image);
  void RecomputeParent(QTreeWidgetItem *node);

  QIcon m_images[3];  // the three check-box states
  bool m_tickingEnabled = false;
};
