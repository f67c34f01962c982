;;; lintora.el --- BASIC of the Laser 100/200/310 and the Colour Genie, checked by lintora-lsp  -*- lexical-binding: t -*-

;; A major mode for .bas files (Emacs has none of its own) and lintora-lsp
;; registered with eglot. Put this file on the load-path and add
;;   (require 'lintora)
;;   (add-hook 'basic-mode-hook #'eglot-ensure)
;; to the init file. Emacs 28 needs eglot from ELPA (Debian: elpa-eglot);
;; Emacs 29 has it. tests/lsp/emacs_client.el tries this file in Emacs 28.

;;; Code:

(defvar basic-mode-syntax-table
  (let ((table (make-syntax-table)))
    (modify-syntax-entry ?\" "\"" table)
    (modify-syntax-entry ?\\ "." table)   ; no escape character of BASIC's own
    (modify-syntax-entry ?' "<" table)    ; ' to the line's end is a comment
    (modify-syntax-entry ?\n ">" table)
    (modify-syntax-entry ?$ "_" table)
    (modify-syntax-entry ?_ "_" table)
    (modify-syntax-entry ?@ "_" table)
    table)
  "Syntax table of `basic-mode'.")

(defvar basic-mode-font-lock-keywords
  '(("^[ \t]*#.*$" . font-lock-comment-face)
    ("\\_<[Rr][Ee][Mm]\\_>.*$" . font-lock-comment-face)
    ("^[ \t]*[0-9]+" . font-lock-constant-face)
    ("^[ \t]*@[A-Za-z][A-Za-z0-9_]*:" . font-lock-function-name-face)
    ("@[A-Za-z][A-Za-z0-9_]*" . font-lock-constant-face)
    ("\\_<\\(?:GOTO\\|GOSUB\\|RETURN\\|IF\\|THEN\\|ELSE\\|FOR\\|TO\\|STEP\\|NEXT\\|ON\\|END\\|STOP\\|PRINT\\|INPUT\\|DATA\\|READ\\|DIM\\|POKE\\|CLS\\)\\_>"
     . font-lock-keyword-face))
  "A first colouring; lintora-lsp tells what the machine reads.")

;;;###autoload
(define-derived-mode basic-mode prog-mode "BASIC"
  "BASIC for the Laser 100/200/310 and the Colour Genie, as lintora converts it."
  (setq-local comment-start "REM ")
  (setq-local comment-end "")
  (setq-local font-lock-defaults '(basic-mode-font-lock-keywords nil t)))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.[Bb][Aa][Ss]\\'" . basic-mode))

(defvar eglot-server-programs)          ; eglot's, once it is loaded
(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(basic-mode . ("lintora-lsp"))))

(provide 'lintora)
;;; lintora.el ends here
