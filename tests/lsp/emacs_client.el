;;; emacs_client.el --- Emacs, batch, opens a program with editors/emacs/lintora.el  -*- lexical-binding: t -*-

;; Compiles editors/emacs/lintora.el (no warning allowed) and loads it as
;; a user's init file would, opens PROGRAM (a .bas file with one undefined
;; line) and checks that the buffer is in basic-mode with REM as its
;; comment. Then eglot starts the server
;; lintora.el registers ("lintora-lsp", found on the PATH: the built one is
;; put first) and the finding must reach Flymake on the line
;; lintora-check tells. Exits 0 when all agree, 1 on the first fault, and
;; 77 (the test is skipped) when this Emacs has no eglot, after the mode's
;; checks.

;;; Code:

(require 'cl-lib)
(require 'bytecomp)

(defun lintora-test-fail (format-string &rest arguments)
  "Say what went wrong, on standard error, and exit 1."
  (message "emacs client: %s" (apply #'format format-string arguments))
  (kill-emacs 1))

(defun lintora-test-wait (seconds predicate)
  "Run the event loop until PREDICATE gives non-nil, for SECONDS at most."
  (let ((deadline (+ (float-time) seconds)))
    (while (and (not (funcall predicate)) (< (float-time) deadline))
      (accept-process-output nil 0.05))
    (funcall predicate)))

(let ((server (getenv "LINTORA_LSP"))
      (program (getenv "PROGRAM"))
      (check (getenv "LINTORA_CHECK")))
  ;; It compiles without a warning, as a package manager compiles it (into
  ;; the run's folder, not beside the source).
  (let* ((compiled (expand-file-name "lintora.elc" (file-name-directory program)))
         (byte-compile-dest-file-function (lambda (_source) compiled))
         (byte-compile-error-on-warn t))
    (unless (byte-compile-file (getenv "LINTORA_EL"))
      (lintora-test-fail "lintora.el does not compile cleanly: %s"
                         (with-current-buffer "*Compile-Log*" (buffer-string)))))
  (load (getenv "LINTORA_EL") nil t)

  ;; The mode: .bas files open in basic-mode, REM starts a comment.
  (find-file program)
  (unless (eq major-mode 'basic-mode)
    (lintora-test-fail "%s opens in %s, not basic-mode" program major-mode))
  (unless (equal comment-start "REM ")
    (lintora-test-fail "comment-start is %S, not \"REM \"" comment-start))
  (font-lock-ensure)
  (goto-char (point-min))
  (unless (search-forward "GOTO" nil t)
    (lintora-test-fail "%s has no GOTO" program))
  (unless (eq (get-text-property (match-beginning 0) 'face) 'font-lock-keyword-face)
    (lintora-test-fail "GOTO is coloured %S" (get-text-property (match-beginning 0) 'face)))

  (unless (require 'eglot nil t)
    (message "%s" (format "emacs client: skipped: this Emacs %s has no eglot (Debian's elpa-eglot, or Emacs 29)"
                          emacs-version))
    (kill-emacs 77))

  ;; The server lintora.el registers, as eglot finds it.
  (let ((entry (assq 'basic-mode eglot-server-programs)))
    (unless (equal (cdr entry) '("lintora-lsp"))
      (lintora-test-fail "eglot-server-programs gives basic-mode %S" (cdr entry))))
  (setq exec-path (cons (file-name-directory server) exec-path))
  (setenv "PATH" (concat (file-name-directory server) path-separator (getenv "PATH")))

  ;; Where lintora-check places its finding: FILE:LINE:COLUMN: warning: ...
  (let* ((told (with-temp-buffer
                 (call-process check nil t nil program)
                 (buffer-string)))
         (expected-line
          (if (string-match ":\\([0-9]+\\):[0-9]+: warning: .*\\[undefined-line\\]" told)
              (string-to-number (match-string 1 told))
            (lintora-test-fail "lintora-check tells no undefined line: %s" told))))

    ;; Eglot starts the server for this buffer, as eglot-ensure would.
    (let ((eglot-sync-connect t))
      (apply #'eglot (eglot--guess-contact)))
    (unless (lintora-test-wait 20 (lambda () (eglot-current-server)))
      (lintora-test-fail "eglot did not connect to %s" server))
    (unless (bound-and-true-p flymake-mode)
      (lintora-test-fail "eglot did not turn on Flymake"))
    (flymake-start)
    (unless (lintora-test-wait 20 (lambda () (flymake-diagnostics)))
      (lintora-test-fail "no diagnostics within 20 seconds"))
    (let* ((diagnostics (flymake-diagnostics))
           (undefined (cl-find-if (lambda (diagnostic)
                                    (string-match-p "undefined-line" (flymake-diagnostic-text diagnostic)))
                                  diagnostics)))
      (unless undefined
        (lintora-test-fail "no undefined-line diagnostic among %S"
                           (mapcar #'flymake-diagnostic-text diagnostics)))
      (unless (= (line-number-at-pos (flymake-diagnostic-beg undefined)) expected-line)
        (lintora-test-fail "the undefined line is told on line %d, lintora-check tells line %d"
                           (line-number-at-pos (flymake-diagnostic-beg undefined)) expected-line))
      (unless (eq (flymake-diagnostic-type undefined) 'eglot-warning)
        (lintora-test-fail "the undefined line is a %s, not a warning" (flymake-diagnostic-type undefined)))
      ;; The underline covers the number the GOTO names, as the server says.
      (unless (equal (buffer-substring (flymake-diagnostic-beg undefined) (flymake-diagnostic-end undefined))
                     "99")
        (lintora-test-fail "the finding covers %S, not the line number 99"
                           (buffer-substring (flymake-diagnostic-beg undefined)
                                             (flymake-diagnostic-end undefined))))
      (message "emacs client: %s: %s" (line-number-at-pos (flymake-diagnostic-beg undefined))
               (flymake-diagnostic-text undefined)))
    (eglot-shutdown (eglot-current-server))
    (kill-emacs 0)))

;;; emacs_client.el ends here
